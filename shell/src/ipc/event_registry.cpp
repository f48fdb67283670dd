#include <shell/events.hpp>

#include <algorithm>

namespace shell {

EventRegistry::EventRegistry(Deliver deliver) : deliver_(std::move(deliver)) {}

Expected<std::int64_t> EventRegistry::listen(std::string webview_label, std::string event, std::int64_t handler_id) {
  const auto held = std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                  [&](const Subscription& s) { return s.webview_label == webview_label; });
  if (static_cast<std::size_t>(held) >= max_subscriptions_per_page)
    return Unexpected("this page holds " + std::to_string(max_subscriptions_per_page) +
                      " event subscriptions already, the most it may hold");
  const std::int64_t id = next_id_++;
  subscriptions_.push_back({id, std::move(webview_label), std::move(event), handler_id});
  return id;
}

bool EventRegistry::unlisten(std::string_view webview_label, std::string_view event, std::int64_t subscription_id) {
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
    return s.id == subscription_id && s.event == event && s.webview_label == webview_label;
  });
  if (it == subscriptions_.end()) return false;
  subscriptions_.erase(it);
  return true;
}

std::size_t EventRegistry::emit(std::string_view event, const Json& payload) {
  // Copy the matches first: a delivery may end up listening or unlistening.
  std::vector<Subscription> targets;
  for (const auto& s : subscriptions_)
    if (s.event == event) targets.push_back(s);
  for (const auto& s : targets) {
    Json message = {{"event", s.event}, {"id", s.id}, {"payload", payload}};
    if (deliver_) deliver_(s.webview_label, s.handler_id, message);
  }
  return targets.size();
}

void EventRegistry::forget_webview(std::string_view webview_label) {
  std::erase_if(subscriptions_, [&](const Subscription& s) { return s.webview_label == webview_label; });
}

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && name.size() <= max_event_name_bytes && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

}  // namespace shell
