// What the voice notes contribute: the rail's voice button (marked while recording), the
// recorder and the minutes dialog, the page menu's minutes item for audio files, the minutes
// action of audio players in notes, and the settings' transcription tab.
import { createElement } from "react";

import { provideAudioMinutes } from "@/lib/editor";
import { registerSettingsSection } from "@/lib/settings";
import { recorderOpen, setRecorderOpen, useRecorderOpen, useRecorderStatus } from "@/lib/voice";
import { type ActivityEntryState, registerActivityEntry, registerBodyPanel, registerPageMenuItem } from "@/lib/workspace";

import { minutesFromAudioLink } from "./audioLink";
import { MinutesHost } from "./MinutesHost";
import { MinutesMenuItem } from "./MinutesMenuItem";
import { TranscribeSection } from "./TranscribeSection";
import { VoiceHost } from "./VoiceHost";

import "./voice.css";

function MicIcon() {
  return createElement(
    "g",
    null,
    createElement("rect", { x: 7.5, y: 2.5, width: 5, height: 9, rx: 2.5 }),
    createElement("path", { d: "M4.5 9.5a5.5 5.5 0 0 0 11 0M10 15v2.5M7 17.5h6", strokeLinecap: "round" }),
  );
}

function useVoiceState(): ActivityEntryState {
  const { phase } = useRecorderStatus();
  return phase === "recording" ? { mark: "rec", titleKey: "workspace.rail.voice.recording", dot: "attention" } : {};
}

export function contributeVoice(): () => void {
  const offs = [
    registerActivityEntry({
      id: "voice",
      group: "rail",
      order: 60,
      labelKey: "workspace.rail.voice",
      railLabelKey: "settings.rail.voice",
      Icon: MicIcon,
      useActive: useRecorderOpen,
      useState: useVoiceState,
      run: () => setRecorderOpen(!recorderOpen()),
    }),
    registerBodyPanel({ id: "voice-recorder", order: 93, component: VoiceHost }),
    registerBodyPanel({ id: "minutes", order: 94, component: MinutesHost }),
    registerPageMenuItem({ id: "minutes", order: 20, Item: MinutesMenuItem }),
    provideAudioMinutes(minutesFromAudioLink),
    registerSettingsSection({ id: "transcribe", labelKey: "settings.tab.transcribe", order: 30, component: TranscribeSection }),
  ];
  return () => offs.forEach((off) => off());
}
