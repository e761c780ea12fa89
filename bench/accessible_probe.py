# Asks the window "kombinace" about its length box over AT-SPI, one question
# after another as a screen reader does (name, state, value), for SECONDS, and
# prints how long the answers took.
#   accessible_probe.py SECONDS
import sys
import time

import pyatspi


def application(name):
    for _ in range(100):
        for candidate in pyatspi.Registry.getDesktop(0):
            if candidate is not None and candidate.name == name:
                return candidate
        time.sleep(0.1)
    sys.exit("no application named %s on the accessibility bus" % name)


def first_of_role(accessible, role):
    if accessible.getRole() == role:
        return accessible
    for child in accessible:
        found = first_of_role(child, role)
        if found is not None:
            return found
    return None


def main():
    seconds = float(sys.argv[1])
    box = first_of_role(application("kombinace"), pyatspi.ROLE_SPIN_BUTTON)
    answers = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for question in (lambda: box.name, box.getState, lambda: box.queryValue().currentValue):
            start = time.perf_counter()
            question()
            answers.append((time.perf_counter() - start) * 1000)
    answers.sort()
    count = len(answers)
    print("%d answers: median %.2f ms, 90 %% within %.2f ms, 99 %% within %.2f ms, longest %.2f ms"
          % (count, answers[count // 2], answers[count * 9 // 10], answers[count * 99 // 100], answers[-1]))


main()
