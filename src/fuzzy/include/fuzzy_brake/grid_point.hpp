// One point of a rule table: its coordinates on the grid and that rule's degrees there.
#pragma once

namespace fuzzy_brake {

struct GridPoint {
  double speed;
  double distance;
  double brake;
  double mui_speed;
  double mui_distance;
  double mui_brake;
  double mui_rule; // min(mui_speed, mui_distance) * mui_brake
};

} // namespace fuzzy_brake
