// The provider in use before anything is installed: no dialogue, no cancel,
// messages on stderr; installing and removing a provider.
#include "ConsoleCapture.h"
#include "Feedback.h"
#include "RecordingFeedback.h"

#include <gtest/gtest.h>

#include <string>

// With nothing installed, current() still gives a usable provider, so callers need no null check
// before reporting progress or a message.
TEST(Feedback, WithNothingInstalledProgressIsSilentAndMessagesGoToStandardError)
{
    ASSERT_TRUE(dynamic_cast<HeadlessFeedback*>(&Feedback::current()));
    auto progress = Feedback::startProgress(QStringLiteral("Loading RAW Volume..."), 3, 0);
    for (int step = 0; step < 3; ++step) {
        progress->setValue(step);
        EXPECT_FALSE(progress->wasCanceled());
    }
    progress->raise();

    const std::string out =
        errorsBy([] { Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save file. \n")); });
    // The line is the title, a colon, a space and the text. The text's own line break is kept and
    // one more is added, hence the two at the end.
    EXPECT_EQ(out, "ERROR: Could not save file. \n\n");
}

// Providers nest: a RecordingFeedback serves while it lives, and its end puts back the one before
// it, so they must end in the reverse order of their making.
TEST(Feedback, AnInstalledProviderServesUntilItIsRemoved)
{
    HeadlessFeedback* headless = dynamic_cast<HeadlessFeedback*>(&Feedback::current());
    ASSERT_TRUE(headless);
    {
        RecordingFeedback outer;
        {
            RecordingFeedback inner;
            Feedback::showWarning(QStringLiteral("WARNING"), QStringLiteral("to the inner one"));
            EXPECT_EQ(inner.texts(), QStringList{QStringLiteral("to the inner one")});
        }
        EXPECT_EQ(&Feedback::current(), static_cast<Feedback*>(&outer));
        EXPECT_TRUE(outer.messages.empty());
    }
    EXPECT_EQ(&Feedback::current(), static_cast<Feedback*>(headless));
    Feedback* none = Feedback::install(nullptr);
    // The headless provider was current, yet null comes back: the fallback does not count as
    // installed.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(&Feedback::current(), static_cast<Feedback*>(headless));
}
