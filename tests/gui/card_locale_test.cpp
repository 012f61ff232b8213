// The window under the user's own locale: the toolkit takes it from the environment at start-up.
// Under a Turkish one, where "i" and "I" are not one letter to the C library, the unit must
// still find its card's lower-case files as under "C"; under a German one, whose decimal mark is a
// comma, the figures the window programs print keep their point.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int RUN_MS = 120000;   // a run of a second or two, beside everything else on one X server

// Every file below `dir`, by its path there: its length and the byte it is filled with.
std::map<std::string, std::string> files_of(const QString &dir)
{
    std::map<std::string, std::string> all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        all[QDir(dir).relativeFilePath(path).toStdString()] =
            std::to_string(bytes.size()) + " bytes of '" + (bytes.isEmpty() ? "" : bytes.left(1).toStdString()) + "'";
    }
    return all;
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The program's environment with `locale` in force, found among the locales the build makes.
QProcessEnvironment under_locale(const char *locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("LANGUAGE");
    env.insert("LANG", locale);
    env.insert("LC_ALL", locale);
    env.insert("LOCPATH", EFIS_TEST_LOCPATH);
    return env;
}

} // namespace

// A card whose waypoint and settings files are named in lower case, each beside an aside copy
// that an earlier firmware's save left behind: power-on gives an aside copy back its name only
// where the file is not there, so the unit that finds the files leaves the card as it was, and
// one that missed them would make a second WAYPOINT.EWD and SETTINGS.VQ that hide them.
TEST(WindowUnderALocale, PowerOnFindsTheCardsLowerCaseFilesAsUnderC)
{
    for (const char *locale : {"C", "tr_TR.UTF-8"}) {
        SCOPED_TRACE(std::string("locale ") + locale);
        QTemporaryDir card;
        ASSERT_TRUE(card.isValid());
        ASSERT_TRUE(QDir(card.path()).mkpath("SDCARD"));
        const QString sd = card.path() + "/SDCARD/";
        put(sd + "waypoint.ewd", QByteArray(3 * 48, 'w'));
        put(sd + "REPLACED.TMP", QByteArray(2 * 48, 'r'));
        put(sd + "settings.vq", QByteArray(1288, 's'));
        put(sd + "SETTINGS.OLD", QByteArray(1288, 'o'));
        const auto before = files_of(sd);

        QProcess sim;
        sim.setProcessEnvironment(under_locale(locale));
        sim.start(EFIS_SIM_PATH, {"--card", card.path(), "--measure-fps", "1"});
        ASSERT_TRUE(sim.waitForFinished(RUN_MS)) << "still running " << RUN_MS << " ms later";
        const std::string err = sim.readAllStandardError().toStdString();
        ASSERT_EQ(sim.exitStatus(), QProcess::NormalExit) << err;
        ASSERT_EQ(sim.exitCode(), 0) << err;
        // The toolkit took the locale it was given: it names one it could not load.
        EXPECT_EQ(err.find("Detected locale"), std::string::npos) << err;
        EXPECT_EQ(files_of(sd), before);
    }
}

// The rates are read by bench/compare_presenters.sh, which sets the two programs' lines side by
// side: under a locale that writes "44,4" both must still print "44.4".
TEST(WindowUnderALocale, MeasuredRatesUseADecimalPointUnderAGermanLocale)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    struct Case {
        const char *program;
        QStringList args;
        int lines;
    };
    const Case cases[] = {
        {EFIS_SIM_PATH, {"--card", card.path(), "--measure-fps", "1"}, 2},
        {EFIS_POINT_PRESENTER_PATH, {"1"}, 1},
    };
    const std::regex rate("[a-z -]+: [0-9]+\\.[0-9] s, [0-9]+\\.[0-9] frames/s");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        QProcess program;
        program.setProcessEnvironment(under_locale("de_DE.UTF-8"));
        program.start(c.program, c.args);
        if (!program.waitForFinished(RUN_MS)) {
            program.kill();
            program.waitForFinished(RUN_MS);
            ADD_FAILURE() << "still running " << RUN_MS << " ms later";
            continue;
        }
        const std::string err = program.readAllStandardError().toStdString();
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
        ASSERT_EQ(program.exitCode(), 0) << err;
        EXPECT_EQ(err.find("Detected locale"), std::string::npos) << err;
        const QStringList lines = QString(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.lines) << lines.join('\n').toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(std::regex_match(line.toStdString(), rate)) << line.toStdString();
    }
}
