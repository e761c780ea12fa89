# Runs Orca, the screen reader, and writes what it speaks to standard output,
# one line each with the wall-clock time: "HH:MM:SS.ffffff TEXT". Orca's own
# debug log would say the same, but at its full level it asks the program
# back for every detail and falls behind by itself.
#   orca_speech.py
import datetime
import runpy
import sys


def heard(text):
    stamp = datetime.datetime.now().strftime("%H:%M:%S.%f")
    sys.stdout.write("%s %s\n" % (stamp, " ".join(str(text).split())))
    sys.stdout.flush()


def main():
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    from orca import speech

    spoken = speech._speak

    def speak(text, acss, interrupt):
        heard(text)
        return spoken(text, acss, interrupt)

    speech._speak = speak
    sys.argv = ["orca", "--replace"]
    runpy.run_path("/usr/bin/orca", run_name="__main__")


main()
