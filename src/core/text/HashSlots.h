#pragma once
// An open-addressed table that finds entries kept in the caller's own list: each slot holds an
// entry's hash and its position in the list, so a table of a megabyte's words costs eight bytes a
// slot and no second copy of any entry. The caller says whether the entry at a position is the one
// sought. The table is kept at most half full, so a probe is short.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace scrivlet::text {

class HashSlots {
public:
    // The hash a slot keeps of a string entry.
    static std::uint32_t hashOf(std::string_view s) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(s)); }

    // The position of an entry with this hash that `same(position)` accepts, or 0 for none.
    // Positions start at 1.
    template <class Same>
    std::uint32_t find(std::uint32_t hash, Same&& same) const {
        if (slots_.empty()) return 0;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& s = slots_[at];
            if (s.position == 0) return 0;
            if (s.hash == hash && same(s.position)) return s.position;
        }
    }

    // Records an entry at `position` (at least 1); the caller has made sure it is not there yet.
    void insert(std::uint32_t hash, std::uint32_t position) {
        if ((used_ + 1) * 2 > slots_.size()) {
            std::vector<Slot> old = std::move(slots_);
            slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
            for (const Slot& s : old)
                if (s.position != 0) place(s);
        }
        place({hash, position});
        ++used_;
    }

    std::size_t size() const { return used_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // 0: empty
    };

    void place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = slot.hash & mask;
        while (slots_[at].position != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace scrivlet::text
