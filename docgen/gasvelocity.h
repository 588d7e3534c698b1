// The exit velocity of the gas at an emission source's mouth, which the
// tables 6.2 and 6.3 of both data modules print (TData.GasVelocity).
#pragma once

namespace docgen {

struct GasExit {
  double Velocity = 0;     // SCOR: the flow's unit over the mouth area's
  double OutDiameter = 0;  // OUT_D
};

// By the source's model: 444 a round mouth of diameter D (4 x flow over the
// area of the circle; 0 when D is 0), 555 a linear source (the value passed
// as D, out diameter 0), 666 a rectangular mouth of sides X and Y (flow over
// X x Y; 0 when a side is 0). Any other model (an area source's angle among
// them) counts as round when flow and D are both non-zero, and gives 0 and
// 0 otherwise. No division by zero is ever made.
GasExit GasVelocity(int model, double flow, double D, double X, double Y);

}  // namespace docgen
