#include "fake/call_script.h"

#include <map>
#include <utility>

namespace {

struct ScriptState {
    std::map<std::pair<std::string, int>, int32_t> outcomes;
    std::map<std::string, int> counts;
};

ScriptState& state() {
    static ScriptState instance;
    return instance;
}

}  // namespace

void scriptOutcome(const std::string& call, int nth, int32_t result) { state().outcomes[{call, nth}] = result; }

bool takeScriptedOutcome(const std::string& call, int32_t* result) {
    ScriptState& s = state();
    int nth = ++s.counts[call];
    for (int key : {nth, 0}) {
        auto scripted = s.outcomes.find({call, key});
        if (scripted != s.outcomes.end()) {
            *result = scripted->second;
            return true;
        }
    }
    return false;
}

int callCount(const std::string& call) {
    auto counted = state().counts.find(call);
    return counted == state().counts.end() ? 0 : counted->second;
}

void clearScriptedOutcomes() {
    state().outcomes.clear();
    state().counts.clear();
}
