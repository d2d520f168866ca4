// Captures every message box for the lifetime of the object and answers it.
#pragma once

#include "messages.h"

#include <mutex>
#include <string>
#include <vector>

namespace nobrel::test {

struct ShownBox {
    std::string text;
    std::string caption;
    UINT icon; // MB_ICONERROR, MB_ICONEXCLAMATION, MB_ICONINFORMATION
    bool fromWorker;
    bool operator==(const ShownBox& o) const { return text == o.text && caption == o.caption && icon == o.icon; }
};

class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    std::vector<ShownBox> Shown() const;
    std::size_t Count() const;
    void Clear();
    // Captions in the order shown.
    std::vector<std::string> Captions() const;
    // The answer to boxes that ask Yes or No (IDYES, IDNO); IDOK until set.
    void AnswerQuestions(int nAnswer);

private:
    mutable std::mutex m_lock;
    std::vector<ShownBox> m_shown;
    int m_nQuestionAnswer = IDOK;
    nobrel::platform::MessageBoxHandler m_previous;
};

} // namespace nobrel::test
