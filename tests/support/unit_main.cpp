// main() of the headless tests. With KESTRAVA_TEST_LOCALE set (CTest runs
// the file-format tests a second time so), the tests run as in a user's
// viewer under that locale: LC_ALL names it and a QApplication is alive,
// which switches the C library's number formatting to it. The parallel
// layer's workers are gone before main() returns, ahead of the sanitizer
// build's leak check at exit.
#include "Parallel.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // --setenv=NAME=VALUE arguments (from CTest) set variables before anything reads them.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        char* name = argv[i];
        char* value = std::strncmp(name, "--setenv=", 9) == 0 ? std::strchr(name + 9, '=') : nullptr;
        if (!value) {
            argv[kept++] = argv[i];
            continue;
        }
        *value = '\0';
        setenv(name + 9, value + 1, 1);
    }
    argc = kept;
    argv[argc] = nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    const char* locale = std::getenv("KESTRAVA_TEST_LOCALE");
    if (!locale || !*locale) {
        const int failed = RUN_ALL_TESTS();
        Parallel::joinWorkers();
        return failed;
    }

    setenv("LC_ALL", locale, 1);
    QApplication app(argc, argv);
    // A locale that is not installed leaves the C notation: that run would prove nothing.
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::fprintf(stderr, "The locale %s with a decimal comma is not in force (scripts/deps.sh generates it)\n",
                     locale);
        return 1;
    }
    const int failed = RUN_ALL_TESTS();
    Parallel::joinWorkers();
    return failed;
}
