// The layer's own receive queue: a fixed ring, allocated once per port, so
// that polling and reading never allocate.
#pragma once

#include "../framework/win_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace nobrel::platform {

class ReceiveQueue {
public:
    static constexpr std::size_t kCapacity = 64 * 1024;

    ReceiveQueue() : m_data(std::make_unique<BYTE[]>(kCapacity)) {}

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    bool Full() const { return m_size == kCapacity; }
    void Clear()
    {
        m_head = m_size = 0;
        ++m_changes;
    }
    // Counts the calls that moved bytes in or out, so that a query can tell
    // whether anything happened since the last one.
    std::uint64_t Changes() const { return m_changes; }

    // The free space that follows the queued bytes without wrapping.
    BYTE* FreeSpan(std::size_t& length)
    {
        const std::size_t tail = (m_head + m_size) % kCapacity;
        length = std::min(kCapacity - m_size, kCapacity - tail);
        return m_data.get() + tail;
    }
    void Commit(std::size_t length)
    {
        m_size += length;
        ++m_changes;
    }

    // Moves up to length bytes out of the queue; returns how many.
    std::size_t Take(BYTE* out, std::size_t length)
    {
        const std::size_t taken = std::min(length, m_size);
        if (taken == 0)
            return 0;
        const std::size_t first = std::min(taken, kCapacity - m_head);
        std::memcpy(out, m_data.get() + m_head, first);
        std::memcpy(out + first, m_data.get(), taken - first);
        m_head = (m_head + taken) % kCapacity;
        m_size -= taken;
        ++m_changes;
        return taken;
    }

private:
    std::unique_ptr<BYTE[]> m_data;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
    std::uint64_t m_changes = 0;
};

} // namespace nobrel::platform
