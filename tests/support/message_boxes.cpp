/*
 * Takes over the platform's message box handler while the object lives: each request is recorded
 * and answered at once, and tests read copies of the record. One mutex guards it, since requests
 * may come from worker threads.
 */
#include "message_boxes.h"

namespace nobrel::test {

MessageBoxes::MessageBoxes()
{
    m_previous = nobrel::platform::SetMessageBoxHandler([this](const nobrel::platform::MessageBoxRequest& r) {
        std::lock_guard lock(m_lock);
        // Only the icon bits are kept, so button flags cannot upset a comparison.
        m_shown.push_back({r.text, r.caption, r.type & MB_ICONMASK, r.fromWorker});
        return IDOK;
    });
}

// Nested objects must end in reverse order, as each puts back the handler it found.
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

std::vector<std::string> MessageBoxes::Captions() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> captions;
    for (const ShownBox& box : m_shown)
        captions.push_back(box.caption);
    return captions;
}

} // namespace nobrel::test
