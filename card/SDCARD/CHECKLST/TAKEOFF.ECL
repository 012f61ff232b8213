BEFORE TAKE-OFF
  PARKING BRAKE .............. SET
  SEATS AND BELTS ............ SECURE
  DOORS AND WINDOWS .......... CLOSED, LOCKED
  FLIGHT CONTROLS ............ FREE, CORRECT
  FLIGHT INSTRUMENTS ......... SET
  ALTIMETER .................. SET QNH
  FUEL SELECTOR .............. BOTH / FULLEST
  MIXTURE .................... RICH
  ENGINE RUN-UP .............. 1800 RPM
    MAGNETOS ................. CHECK DROP
    CARBURETTOR HEAT ......... CHECK, COLD
    OIL TEMPERATURE AND PRESSURE .. GREEN
    VOLTS AND AMPS ........... CHECK
  THROTTLE ................... IDLE
  TRIM ....................... TAKE-OFF
  FLAPS ...................... AS REQUIRED
  TRANSPONDER ................ ALT
  LIGHTS ..................... ON
  RADIOS ..................... SET
  BRAKES ..................... RELEASE
