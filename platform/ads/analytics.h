#pragma once
#include <string>

namespace bw {

/// The engine's analytics service. Nothing leaves the machine: every call becomes one log line
/// (and so one trace line).
class Analytics {
public:
    enum class Gender { Male = 0, Female = 1, Unknown = 2 };
    static const char* genderName(Gender g);
    static void setUserGender(Gender g);
    static void setUserBirthYear(int year);
    static void customEvent(const std::string& name);
};

} // namespace bw
