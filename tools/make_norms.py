#!/usr/bin/env python3
"""Writes assets/firstrun/norms.csv: the provisional norm table PPP shipped with the program.

For every raw score 0..48 and factor: T = 50 + 10 * (raw - mean) / SD, rounded to the nearest
whole number with halves away from zero, not clamped. The same figures serve both sexes.

Figures: adult means and standard deviations of the English 60-item five-factor short form as
cited in secondary literature, not checked against the publisher's manual. The shipped item texts
are public-domain substitutes without norms of their own, so these T scores are indicative only
until a clinic loads its own items and norms.
"""
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

FIGURES = {  # factor: (mean, SD)
    "N": ("19.07", "7.68"),
    "E": ("27.69", "5.85"),
    "O": ("27.03", "5.84"),
    "A": ("32.84", "4.97"),
    "C": ("34.57", "5.88"),
}
FACTORS = "NEOAC"


def t_score(raw: int, mean: str, sd: str) -> int:
    exact = Decimal(50) + Decimal(10) * (Decimal(raw) - Decimal(mean)) / Decimal(sd)
    # ROUND_HALF_UP rounds halves away from zero in the decimal module.
    return int(exact.quantize(Decimal(1), rounding=ROUND_HALF_UP))


def main() -> None:
    header = ["Code"] + [f + "M" for f in FACTORS] + [f + "F" for f in FACTORS]
    lines = [",".join(header)]
    for raw in range(0, 49):
        scores = [str(t_score(raw, *FIGURES[f])) for f in FACTORS]
        lines.append(",".join([str(raw)] + scores + scores))
    out = Path(__file__).resolve().parent.parent / "assets" / "firstrun" / "norms.csv"
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
