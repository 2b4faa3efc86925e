#pragma once
#include <stdexcept>
#include <string>

namespace bw {

/// Thrown when an operation needs an object, component or child that the content did not provide.
/// Every dispatch point (lifecycle call, event, contact, delayed call, routine step, tween callback)
/// runs through World::dispatch, which catches it, writes one log line naming the component, the
/// field and the object, and goes on with the loop.
class ContentError : public std::runtime_error {
public:
    /// `what` says what was missing; `field` names the field when the thrower knows it;
    /// `refAddress` is the address of the empty reference, so the dispatcher can name its field.
    explicit ContentError(const std::string& what, std::string field = {}, const void* refAddress = nullptr)
        : std::runtime_error(what), field_(std::move(field)), refAddress_(refAddress) {}

    const std::string& field() const { return field_; }
    const void* refAddress() const { return refAddress_; }

private:
    std::string field_;
    const void* refAddress_;
};

} // namespace bw
