// ADC VALUES: the raw converter counts of every analog input, for installation checks.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_ADC_ENTRY = 16;

void menu_adc_values();
