#pragma once
// Basic platform types: strings, the general error and the root object.

#include <exception>
#include <functional>
#include <string>

using String = std::string; // UTF-8 program text

// The platform's general error. Its message is what the default error display shows.
class Exception : public std::exception {
public:
    explicit Exception(String message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const String& Message() const { return message_; }

private:
    String message_;
};

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
