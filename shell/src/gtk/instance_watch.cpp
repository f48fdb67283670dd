#include "instance_watch.hpp"

#include <glib-unix.h>

namespace shell::gtk {

namespace {
// Later starts that connected and said nothing yet; more are dropped, oldest first.
constexpr std::size_t most_pending = 8;
}  // namespace

InstanceWatch::InstanceWatch(instance::Guard guard, std::function<void()> activate)
    : guard_(std::move(guard)), activate_(std::move(activate)) {
  knock_ = SourceId(g_unix_fd_add(guard_.listener(), G_IO_IN, &InstanceWatch::on_knock, this));
}

void InstanceWatch::stop() {
  knock_ = SourceId();
  pending_.clear();
  guard_.stop_listening();
}

gboolean InstanceWatch::on_knock(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<InstanceWatch*>(data);
  while (auto request = self->guard_.accept()) {
    auto& pending = self->pending_.emplace_back(Pending{self, std::move(*request), {}});
    if (self->serve(pending)) {
      self->pending_.pop_back();
      continue;
    }
    pending.watch = SourceId(
        g_unix_fd_add(pending.request.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      &InstanceWatch::on_readable, &pending));
    if (self->pending_.size() > most_pending) self->pending_.pop_front();
  }
  return G_SOURCE_CONTINUE;
}

gboolean InstanceWatch::on_readable(gint, GIOCondition, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  InstanceWatch* self = pending->owner;
  if (!self->serve(*pending)) return G_SOURCE_CONTINUE;
  pending->watch.release();
  self->pending_.remove_if([pending](const Pending& p) { return &p == pending; });
  return G_SOURCE_REMOVE;
}

bool InstanceWatch::serve(Pending& pending) {
  switch (pending.request.read()) {
    case instance::Request::State::pending:
      return false;
    case instance::Request::State::activate:
      if (activate_) activate_();
      pending.request.acknowledge();
      return true;
    case instance::Request::State::invalid:
      return true;
  }
  return true;
}

}  // namespace shell::gtk
