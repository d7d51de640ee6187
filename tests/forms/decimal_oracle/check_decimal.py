#!/usr/bin/env python3
"""Checks the formula-field arithmetic against Python's decimal module.

The engine's evaluator (run through the decimal_eval tool given as the first
argument) must give, for every expression, what exact decimal arithmetic
gives under the limits of packed decimals: 14 digits of which at most 13
after the point, products cut after 15 fraction places, quotients cut toward
zero to what the 14 digits leave (and to fewer while the remainder cannot be
worked out), '*' and '/' before '+' and '-', each from the left. Results are
written as the engine writes them: at least one digit on each side of the
point, trailing fraction zeros dropped, '#' for a minus sign.

A table of hand-checked cases runs first, then a few thousand random
expressions (seeded, so a failure can be repeated).
"""

import random
import subprocess
import sys
from decimal import ROUND_DOWN, Decimal, getcontext

getcontext().prec = 200

DIGITS = 14
MAX_SCALE = 13
PRODUCT_PLACES = 15
OPERAND_MAX = 20


class Refused(Exception):
    pass


def fitted(x):
    """x as a packed decimal holds it, or Refused."""
    if x == 0:
        return Decimal(0)
    x = x.normalize()
    _, _, exponent = x.as_tuple()
    scale = max(0, -exponent)
    whole = int(abs(x))
    integer_digits = len(str(whole)) if whole else 0
    if scale > MAX_SCALE or integer_digits + scale > DIGITS:
        raise Refused()
    return x


def multiply(a, b):
    product = (a * b).quantize(Decimal(1).scaleb(-PRODUCT_PLACES), rounding=ROUND_DOWN)
    return fitted(product)


def picture(x):
    """The text RESULT_PICTURE gives, '-' for the sign."""
    if x == 0:
        return "0.0"
    text = format(abs(x), "f")
    whole, _, fraction = text.partition(".")
    fraction = fraction.rstrip("0") or "0"
    return ("-" if x < 0 else "") + whole + "." + fraction


def divide(a, b):
    if b == 0:
        raise Refused()
    q = a / b
    whole = int(abs(q))
    integer_digits = len(str(whole)) if whole else 0
    if integer_digits > DIGITS:
        raise Refused()
    places = min(MAX_SCALE, DIGITS - integer_digits)
    text = picture(q.quantize(Decimal(1).scaleb(-places), rounding=ROUND_DOWN))
    while True:
        try:
            t = fitted(Decimal(text.rstrip(".")))
            fitted(a - multiply(t, b))
            return t
        except Refused:
            point = text.find(".")
            if point < 0 or point + 1 >= len(text):
                raise
            text = text[:-1]


OPERATIONS = {
    "+": lambda a, b: fitted(a + b),
    "-": lambda a, b: fitted(a - b),
    "*": multiply,
    "/": divide,
}


def operand(token):
    """A number token of the expression text."""
    if len(token) > OPERAND_MAX or "#" in token[1:]:
        raise Refused()
    negative = token.startswith("#")
    body = token[1:] if negative else token
    if body.count(".") > 1:
        raise Refused()
    scale = len(body) - body.index(".") - 1 if "." in body else 0
    digits = body.replace(".", "")
    # Leading zeros and trailing fraction zeros are no significant digits.
    significant = digits.lstrip("0")
    if scale:
        significant = significant[: len(significant) - scale] + significant[len(significant) - scale:].rstrip("0")
    if scale > MAX_SCALE or len(significant) > DIGITS:
        raise Refused()
    value = Decimal(digits or "0").scaleb(-scale)
    return -value if negative else value


def tokens(expression):
    out, i = [], 0
    while i < len(expression):
        c = expression[i]
        if c in "+-*/()":
            out.append(c)
            i += 1
            continue
        j = i
        while j < len(expression) and expression[j] in "0123456789.#":
            j += 1
        if j == i:
            raise Refused()
        out.append(expression[i:j])
        i = j
    return out


class Parser:
    def __init__(self, expression):
        self.items = tokens(expression)
        self.at = 0

    def peek(self):
        return self.items[self.at] if self.at < len(self.items) else None

    def take(self):
        item = self.peek()
        if item is None:
            raise Refused()
        self.at += 1
        return item

    def expression(self):
        value = self.term()
        while self.peek() in ("+", "-"):
            op = self.take()
            value = OPERATIONS[op](value, self.term())
        return value

    def term(self):
        value = self.factor()
        while self.peek() in ("*", "/"):
            op = self.take()
            value = OPERATIONS[op](value, self.factor())
        return value

    def factor(self):
        item = self.take()
        if item == "(":
            value = self.expression()
            if self.take() != ")":
                raise Refused()
            return value
        if item in "+-*/)":
            raise Refused()
        return operand(item)


def expected(expression):
    """What the engine must answer for an expression."""
    if not any(op in expression for op in "+-*/"):
        # Without an operator the text, its parentheses paired and taken
        # away, is the result.
        text = expression
        if not text or text.count("(") != text.count(")"):
            return "error"
        while "(" in text:
            close = text.find(")", text.find("("))
            if close < 0:
                return "error"
            inner = text.rfind("(", 0, close)
            text = text[:inner] + text[inner + 1 : close] + text[close + 1 :]
        return "ok " + text
    try:
        parser = Parser(expression)
        value = parser.expression()
        if parser.peek() is not None:
            return "error"
    except Refused:
        return "error"
    return "ok " + picture(value).replace("-", "#")


# Hand-checked cases: expression and answer.
TABLE = [
    # precedence, order and parentheses
    ("1+2*3", "ok 7.0"),
    ("(1+2)*3", "ok 9.0"),
    ("10-4-3", "ok 3.0"),
    ("8/4/2", "ok 1.0"),
    ("2*3/4", "ok 1.5"),
    ("2*(3+(4-1))/3", "ok 4.0"),
    ("((2))+1", "ok 3.0"),
    ("(1.5+2.25)*2", "ok 7.5"),
    ("5", "ok 5"),
    ("(5)", "ok 5"),
    # signs
    ("#3+5", "ok 2.0"),
    ("3*#2", "ok #6.0"),
    ("1-3", "ok #2.0"),
    ("#1.5*#2", "ok 3.0"),
    ("3-3", "ok 0.0"),
    ("#3+3", "ok 0.0"),
    ("5-(0-2)", "ok 7.0"),
    ("0/#5", "ok 0.0"),
    # scales
    ("0.1+0.2", "ok 0.3"),
    ("1.5+2.25", "ok 3.75"),
    ("0.5*0.5", "ok 0.25"),
    ("1.1*1.1", "ok 1.21"),
    ("1200*3", "ok 3600.0"),
    ("12345678.5*100", "ok 1234567850.0"),
    ("0.0000000000001*1", "ok 0.0000000000001"),
    ("1.2345678901234+0", "ok 1.2345678901234"),
    ("0.0000000000001*0.1", "error"),
    ("1.5*0.0000000000001", "error"),
    ("1.23456789012345+0", "error"),
    # 14-digit limits
    ("99999999999999+0", "ok 99999999999999.0"),
    ("99999999999999+1", "error"),
    ("#99999999999999-1", "error"),
    ("#99999999999999+1", "ok #99999999999998.0"),
    ("99999999999999*10", "error"),
    ("9999999*9999999", "ok 99999980000001.0"),
    ("99999999*9999999", "error"),
    ("#12345678901234*1", "ok #12345678901234.0"),
    ("12345678901234.5+0", "error"),
    ("12345678901234.0*1", "ok 12345678901234.0"),
    ("1.00000000000000+1", "error"),
    ("123456789012345+0", "error"),
    ("000000000000001+1", "ok 2.0"),
    ("000000000000000.1+1", "ok 1.1"),
    ("000000000000000000001+1", "error"),
    # division, cut toward zero to 13 places
    ("10/3", "ok 3.3333333333333"),
    ("2/3", "ok 0.6666666666666"),
    ("#2/3", "ok #0.6666666666666"),
    ("1/7", "ok 0.1428571428571"),
    ("1/8", "ok 0.125"),
    ("7/#2", "ok #3.5"),
    ("#7/#2", "ok 3.5"),
    ("1/3*3", "ok 0.9999999999999"),
    ("99999999999999/7", "ok 14285714285714.0"),
    ("0.0000000000001/10", "ok 0.0"),
    ("2/0.3", "ok 6.666666666666"),
    ("1/0", "error"),
    ("0/0", "error"),
    ("5/0.000", "error"),
    # malformed texts
    ("1+", "error"),
    ("*2", "error"),
    ("2**3", "error"),
    ("1#2+3", "error"),
    ("(1+2", "error"),
    ("1+2)", "error"),
    ("1)(2", "error"),
    ("1..2+3", "error"),
]


def random_number(rng):
    kind = rng.random()
    if kind < 0.5:
        integer_digits, scale = rng.randint(0, 4), rng.randint(0, 3)
    elif kind < 0.85:
        integer_digits, scale = rng.randint(0, 8), rng.randint(0, 6)
    else:
        integer_digits = rng.randint(0, DIGITS)
        scale = rng.randint(0, min(MAX_SCALE, DIGITS - integer_digits))
    whole = "".join(rng.choice("0123456789") for _ in range(integer_digits)).lstrip("0") or "0"
    text = whole + ("." + "".join(rng.choice("0123456789") for _ in range(scale)) if scale else "")
    if rng.random() < 0.05:
        text = "0"
    return ("#" if rng.random() < 0.3 else "") + text


def random_expression(rng, depth=0):
    parts = []
    for i in range(rng.randint(1, 4)):
        if i:
            parts.append(rng.choice("+-*/"))
        if depth < 3 and rng.random() < 0.25:
            parts.append("(" + random_expression(rng, depth + 1) + ")")
        else:
            parts.append(random_number(rng))
    if depth == 0 and len(parts) == 1:
        parts += [rng.choice("+-*/"), random_number(rng)]
    return "".join(parts)


def run(tool, expressions):
    answer = subprocess.run([tool], input="\n".join(expressions) + "\n", capture_output=True, text=True,
                            check=True)
    return answer.stdout.splitlines()


def main():
    tool = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    failures = 0

    table = [e for e, _ in TABLE]
    for (expression, want), got in zip(TABLE, run(tool, table)):
        oracle = expected(expression)
        if oracle != want:
            print(f"table case {expression!r}: the decimal module gives {oracle!r}, the table says {want!r}")
            failures += 1
        if got != want:
            print(f"table case {expression!r}: engine {got!r}, expected {want!r}")
            failures += 1

    rng = random.Random(20240501)
    randoms = [random_expression(rng) for _ in range(count)]
    answers = run(tool, randoms)
    if len(answers) != len(randoms):
        print(f"{len(answers)} answers for {len(randoms)} expressions")
        return 1
    ok = 0
    for expression, got in zip(randoms, answers):
        want = expected(expression)
        ok += want.startswith("ok")
        if got != want:
            failures += 1
            if failures <= 20:
                print(f"{expression!r}: engine {got!r}, decimal {want!r}")
    print(f"{len(TABLE)} table cases, {count} random expressions ({ok} with a value), {failures} failures")
    # The random expressions are worth little unless most give a value.
    if ok < count // 2:
        print("too few random expressions give a value")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
