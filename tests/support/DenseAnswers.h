#pragma once
// Answers of a reply's largest size whose bytes are dense in what costs the poll or the status query the
// most: millions of lines or fields, one huge field, bytes that are not what their charset claims. The
// reply-limit tests take each from a device and check its outcome and the memory it cost; the reply
// benchmark times them against realistic rows.

#include <cstddef>
#include <string>
#include <vector>

enum class AnswerTo { Samples, Status };

struct DenseAnswer {
    const char* name;
    AnswerTo to;
    const char* contentType;
    // The whole body for a reply of `size` bytes, exactly that long.
    std::string (*body)(std::size_t size);
    // What the request meets: nullptr when the poll takes the row of index 7, or the status query sees
    // the schedule running; else the error's class and a part of its message. The queries take an
    // EIdException as a failed request; the poll hands any other error to the error handler.
    const char* errorClass;
    const char* messagePart;
};

const std::vector<DenseAnswer>& DenseAnswers();

// The row that each samples answer ends in (or builds on).
extern const char* const DenseAnswerRow;
