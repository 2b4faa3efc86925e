/*
 * Writes each analytics call as a single log line, turning the gender into a word first.
 */
#include "ads/analytics.h"

#include "app/log.h"

namespace bw {

const char* Analytics::genderName(Gender g) {
    switch (g) {
    case Gender::Male:
        return "Male";
    case Gender::Female:
        return "Female";
    // Leaves the switch, so a number outside the enum also ends up as "Unknown".
    case Gender::Unknown:
        break;
    }
    return "Unknown";
}

void Analytics::setUserGender(Gender g) {
    Log::write(std::string("Analytics: user gender ") + genderName(g));
}

void Analytics::setUserBirthYear(int year) {
    Log::write("Analytics: user birth year " + std::to_string(year));
}

void Analytics::customEvent(const std::string& name) {
    Log::write("Analytics: event " + name);
}

} // namespace bw
