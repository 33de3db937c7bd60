// Voice notes and meeting minutes: the recorder, where recordings and their notes are saved, the
// transcription methods and the minutes written by a model.
export * from "./formats";
export * from "./paths";
export * from "./minutes";
export * from "./transcribe";
export { CAPTURE, captureError, chooseFormat, type Recorder, type RecorderPhase, useRecorder } from "./recorder";
export { saveMinutes, saveRecording, type SavedRecording } from "./save";
export * from "./store";
