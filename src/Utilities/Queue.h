// Queue: a first-in, first-out queue over a slot array that is compacted as its front is consumed.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// Not synchronised: belongs to one thread at a time.
template <typename T> class Queue {
public:
    Queue() = default;

    bool isEmpty() const { return count() == 0; }
    std::size_t count() const { return m_array.size() - m_head; }

    void enqueue(T element) { m_array.emplace_back(std::move(element)); }

    std::optional<T> dequeue() {
        if (m_head >= m_array.size() || !m_array[m_head]) {
            return std::nullopt;
        }
        std::optional<T> element = std::exchange(m_array[m_head], std::nullopt);
        ++m_head;
        // Drop the consumed slots once they are more than a quarter of a sizeable array.
        if (m_array.size() > 50 && m_head * 4 > m_array.size()) {
            m_array.erase(m_array.begin(), m_array.begin() + std::ptrdiff_t(m_head));
            m_head = 0;
        }
        return element;
    }

    std::optional<T> front() const {
        if (isEmpty()) {
            return std::nullopt;
        }
        return m_array[m_head];
    }

    // The slots held, consumed ones included.
    std::size_t slotCount() const { return m_array.size(); }

private:
    std::vector<std::optional<T>> m_array;
    std::size_t m_head = 0;
};
