#pragma once
// A long field seen from the stretch a write touches. Reading and keeping a document of a
// megabyte for every look before and after a one-sentence write costs the program and the
// application time and memory in the document's size, so a long field's value is kept as the
// stretch itself and a bounded neighbourhood on each side, exactly, and the rest as a print of its
// content: its length and a hash of it, read range by range through the text interface. A print is
// of the text, never of what a view shows, so a scroll cannot read as a change, while a change
// anywhere outside the stretch, however far away, changes the hash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/foundation/Models.h"
#include "platform/Accessibility.h"

namespace scrivlet::TextWriter {

// From this many UTF-16 units a field's value is kept by its print.
inline constexpr std::size_t kLongField = 32768;

// Whether the element's value is long enough to be kept by its print: its count of characters as
// the application tells it.
bool isLongField(const platform::AXElement& element, ReadStrategy strategy);

// A long value outside one stretch of it: what stands on each side of the stretch within the
// neighbourhood, exactly, and beyond it, by length and hash.
class StretchPrint {
public:
    // The element's value around `stretch` (UTF-16 units); none when it cannot be read or the
    // stretch lies past its end.
    static std::optional<StretchPrint> take(const platform::AXElement& element, Range16 stretch);

    std::size_t length() const { return length_; }
    Range16 stretch() const { return stretch_; }
    // The stretch's own text as it was kept.
    const std::string& stretchText() const { return stretchText_; }

    // Whether the element holds the same text before the stretch and after it, whatever the
    // stretch holds now (the value's length tells where the text after it begins). `why` gets
    // what differs.
    bool outsideSame(const platform::AXElement& element, std::string* why = nullptr) const;
    // Whether it holds the very text that was kept, the stretch too.
    bool same(const platform::AXElement& element, std::string* why = nullptr) const;
    // Where the stretch stands now, from the value's length: none when the value is shorter than
    // what stood outside the stretch.
    std::optional<Range16> stretchNow(const platform::AXElement& element) const;

private:
    std::size_t length_ = 0;
    Range16 stretch_;
    std::string stretchText_;
    std::string nearBefore_;  // the neighbourhood before the stretch, up to its start
    std::string nearAfter_;   // the neighbourhood after it, from its end
    std::size_t nearBeforeUnits_ = 0;
    std::size_t nearAfterUnits_ = 0;
    std::uint64_t farBefore_ = 0;  // hash of the text from the value's start to the neighbourhood
    std::uint64_t farAfter_ = 0;   // hash of the text from the neighbourhood's end to the value's end
};

// What a field held, to tell later whether it reads the same: its text, or for a long value its
// length and the hash of its content. Two are equal when they read the same either way.
struct KeptText {
    std::optional<std::string> text;  // a field of ordinary length
    std::size_t length = 0;           // a long value: its UTF-16 length and hash
    std::uint64_t hash = 0;
    bool operator==(const KeptText&) const = default;

    // The field as it reads now, by the kept form its length calls for; none when it cannot be read.
    static std::optional<KeptText> read(const platform::AXElement& element, ReadStrategy strategy);
};

// A hash of a range of the element's value, read a bounded piece at a time; none when a piece
// cannot be read.
std::optional<std::uint64_t> hashOfRange(const platform::AXElement& element, Range16 range);

}  // namespace scrivlet::TextWriter
