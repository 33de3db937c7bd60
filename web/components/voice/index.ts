// The voice notes' views: the recorder and its indicator, the minutes dialog, the transcription
// settings, and their contribution to the window.
export { contributeVoice } from "./contribute";
export { MinutesDialog, type MinutesDialogProps } from "./MinutesDialog";
export { VoiceRecorder, type VoiceRecorderProps } from "./VoiceRecorder";
