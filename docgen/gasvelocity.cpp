/*
 * Divides a gas flow by the mouth area the source's model implies; whatever a branch leaves unset
 * stays at GasExit's zero.
 */
#include "docgen/gasvelocity.h"

#include <numbers>

namespace docgen {

GasExit GasVelocity(int model, double flow, double D, double X, double Y) {
  constexpr double pi = std::numbers::pi_v<double>;
  GasExit out;
  switch (model) {
    case 444:
      // Flow 10 with D 2 gives 40 / 12.566, about 3.18.
      if (D != 0) out.Velocity = 4 * flow / (pi * D * D);
      out.OutDiameter = D;
      break;
    case 555:
      out.Velocity = D;
      break;
    case 666:
      if (X != 0 && Y != 0) out.Velocity = flow / (X * Y);
      break;
    default:
      // Unlike 444, a zero flow here also leaves OutDiameter at 0, even when D is set.
      if (flow != 0 && D != 0) {
        out.Velocity = 4 * flow / (pi * D * D);
        out.OutDiameter = D;
      }
  }
  return out;
}

}  // namespace docgen
