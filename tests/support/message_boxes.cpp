/*
 * Swaps in a message box handler that records each box and answers it at once, then puts the
 * previous handler back on destruction. Objects that overlap must therefore end in reverse order
 * of creation. One mutex guards both the list and the answer, since a box can come from a worker.
 */
#include "message_boxes.h"

namespace nobrel::test {

namespace {

// The buttons of a box's type (MB_TYPEMASK, MB_YESNO), which the window half defines.
constexpr UINT kButtonsMask = 0xF;
constexpr UINT kYesNo = 0x4;

} // namespace

MessageBoxes::MessageBoxes()
{
    m_previous = nobrel::platform::SetMessageBoxHandler([this](const nobrel::platform::MessageBoxRequest& r) {
        std::lock_guard lock(m_lock);
        m_shown.push_back({r.text, r.caption, r.type & MB_ICONMASK, r.fromWorker});
        // A Yes/No box gets the set answer, all other button types IDOK.
        return (r.type & kButtonsMask) == kYesNo ? m_nQuestionAnswer : IDOK;
    });
}

MessageBoxes::~MessageBoxes()
{
    nobrel::platform::SetMessageBoxHandler(m_previous);
}

std::vector<ShownBox> MessageBoxes::Shown() const
{
    std::lock_guard lock(m_lock);
    return m_shown;
}

std::size_t MessageBoxes::Count() const
{
    std::lock_guard lock(m_lock);
    return m_shown.size();
}

void MessageBoxes::Clear()
{
    std::lock_guard lock(m_lock);
    m_shown.clear();
}

void MessageBoxes::AnswerQuestions(int nAnswer)
{
    std::lock_guard lock(m_lock);
    m_nQuestionAnswer = nAnswer;
}

std::vector<std::string> MessageBoxes::Captions() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> captions;
    for (const ShownBox& box : m_shown)
        captions.push_back(box.caption);
    return captions;
}

} // namespace nobrel::test
