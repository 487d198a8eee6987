# A speech server for Orca that makes no sound: each utterance Orca hands it is appended, one line
# each ("speak", "char" or "key", a tab, the words), to the file $SCRIVLET_SPEECH_LOG, opened and
# closed per line so that a reader of the file sees every line at once. Orca's own debug log
# buffers its lines until Orca ends.
import os

from orca import speechserver


def _write(kind, text):
    path = os.environ.get("SCRIVLET_SPEECH_LOG")
    if not path or not text:
        return
    with open(path, "a", encoding="utf-8") as log:
        log.write("%s\t%s\n" % (kind, " ".join(str(text).split())))


class SpeechServer(speechserver.SpeechServer):
    _active = None

    @staticmethod
    def getFactoryName():
        return "speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._active is None:
            SpeechServer._active = SpeechServer()
        return SpeechServer._active

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._active = None

    def __init__(self):
        super().__init__()

    def getInfo(self):
        return ["speech log", "speech-log"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        _write("speak", text)

    def speakCharacter(self, character, acss=None):
        _write("char", character)

    def speakKeyEvent(self, event, acss=None):
        _write("key", getattr(event, "event_string", ""))

    def sayAll(self, utteranceIterator, progressCallback):
        for context, _acss in utteranceIterator:
            _write("speak", context.utterance)
