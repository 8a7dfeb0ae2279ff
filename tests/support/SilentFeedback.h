#pragma once
// A Feedback that shows and says nothing: progress nobody sees and nobody
// cancels, warnings dropped. For benchmarks and fuzz targets, whose own
// output the readers' boxes (lines on stderr without a display) would drown.
#include "Feedback.h"

class SilentFeedback : public HeadlessFeedback
{
public:
    void warning(const QString&, const QString&, const QString&) override {}
};
