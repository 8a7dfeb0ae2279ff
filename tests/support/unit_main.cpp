// main() of the headless tests. With KESTRAVA_TEST_LOCALE set (CTest runs
// the file-format tests a second time so), the tests run as in a user's
// viewer under that locale: LC_ALL names it and a QApplication is alive,
// which switches the C library's number formatting to it.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* locale = std::getenv("KESTRAVA_TEST_LOCALE");
    if (!locale || !*locale)
        return RUN_ALL_TESTS();

    setenv("LC_ALL", locale, 1);
    QApplication app(argc, argv);
    // A locale that is not installed leaves the C notation: that run would prove nothing.
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::fprintf(stderr, "The locale %s with a decimal comma is not in force (scripts/deps.sh generates it)\n",
                     locale);
        return 1;
    }
    return RUN_ALL_TESTS();
}
