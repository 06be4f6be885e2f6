#pragma once
// The colours the system names, as the blue-green-red numbers it writes them
// in (BgrColor in app/form_helpers.h makes a QColor of one).
#include <QtGlobal>

constexpr quint32 ClGreen = 0x008000, ClLime = 0x00FF00, ClYellow = 0x00FFFF, ClRed = 0x0000FF, ClWhite = 0xFFFFFF,
                  ClSkyBlue = 0xF0CAA6, ClMoneyGreen = 0xC0DCC0;
