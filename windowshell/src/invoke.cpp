/*
 * Gives access to a call's body and headers and carries its answer back. Copies of a Responder
 * share one state, so the first resolve or reject among them counts and later ones are dropped.
 */
#include "tavrin/windowshell/invoke.hpp"

namespace tavrin::shell {

const nlohmann::json& InvokeRequest::args() const {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const auto* json = std::get_if<nlohmann::json>(&body);
    // A body of raw bytes yields the static empty object, so the returned reference stays valid.
    return json ? *json : kEmpty;
}

const Bytes* InvokeRequest::bytes() const { return std::get_if<Bytes>(&body); }

std::string InvokeRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string{} : found->second;
}

Responder::Responder(Sink sink) : state_(std::make_shared<State>(State{std::move(sink)})) {}

void Responder::resolve(InvokeAnswer answer) const {
    if (state_->answered) return;
    // Set before the sink runs, so a sink that calls back into the responder cannot answer twice.
    state_->answered = true;
    state_->sink(true, std::move(answer));
}

void Responder::reject(std::string error) const {
    if (state_->answered) return;
    state_->answered = true;
    state_->sink(false, nlohmann::json(std::move(error)));
}

bool Responder::answered() const { return state_->answered; }

}  // namespace tavrin::shell
