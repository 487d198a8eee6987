#pragma once
// The opaque handles the platform layer hands out (an accessibility element, a text marker, an
// image): a shared pointer to data only the backend that made it understands. Handles are plain
// values, copied freely; a copy keeps the backend's object alive. Comparing two handles for the
// same element is the backend's business (Accessibility::isEqual), not pointer identity.
#include <memory>

namespace scrivlet::platform {

// What a backend keeps behind a handle. Backends derive from it.
class HandleData {
public:
    virtual ~HandleData() = default;
};

template <class Tag>
class Handle {
public:
    Handle() = default;
    explicit Handle(std::shared_ptr<const HandleData> data) : data_(std::move(data)) {}

    bool isNull() const { return !data_; }
    explicit operator bool() const { return static_cast<bool>(data_); }
    // The backend's own data, when it is of type T (nullptr otherwise, and for a null handle).
    template <class T>
    const T* as() const {
        return dynamic_cast<const T*>(data_.get());
    }
    const std::shared_ptr<const HandleData>& data() const { return data_; }

private:
    std::shared_ptr<const HandleData> data_;
};

}  // namespace scrivlet::platform
