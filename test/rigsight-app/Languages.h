#pragma once
// The languages of Rigsight's string tables and what selects them under Wine.

#include <windows.h>

struct Language {
    const char* name;
    LANGID table;           // the string table it must show
    const char* lcAll;      // what selects it under Wine
    const wchar_t* runTests;  // text 114 as a native speaker reads it
    const wchar_t* linkSuffix;
};

inline const Language kLanguages[] = {
    {"English", MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), "en_US.UTF-8", L"Run Tests", L""},
    {"German", MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL), "de_DE.UTF-8", L"Tests ausführen", L"/de"},
    {"Spanish", MAKELANGID(LANG_SPANISH, SUBLANG_NEUTRAL), "es_ES.UTF-8", L"Ejecutar pruebas", L""},
    {"French", MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), "fr_FR.UTF-8", L"Lancer les tests", L"/fr"},
    {"Russian", MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), "ru_RU.UTF-8", L"Запустить тесты", L""},
    {"Chinese", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "zh_CN.UTF-8", L"运行测试", L""},
    // Other countries of a language take its neutral table.
    {"SwissGerman", MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL), "de_CH.UTF-8", L"Tests ausführen", L"/de"},
    {"CanadianFrench", MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), "fr_CA.UTF-8", L"Lancer les tests", L"/fr"},
    {"MexicanSpanish", MAKELANGID(LANG_SPANISH, SUBLANG_NEUTRAL), "es_MX.UTF-8", L"Ejecutar pruebas", L""},
    {"BritishEnglish", MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), "en_GB.UTF-8", L"Run Tests", L""},
};

inline constexpr size_t kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
