"use client";

// The voice recorder of the open workspace: the recording lives here while the window is open,
// so it keeps running with its dialog closed; the indicator then shows it and reopens the dialog.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n, useLang } from "@/lib/i18n";
import { saveLocations, saveRecording, setRecorderOpen, setRecorderStatus, useRecorder, useRecorderOpen } from "@/lib/voice";
import { type BodyPanelProps, invalidateListings, openDocument, useFolderList } from "@/lib/workspace";

import { clock, VoiceRecorder } from "./VoiceRecorder";

export function VoiceHost({ root }: BodyPanelProps) {
  const { t } = useI18n();
  const { lang } = useLang();
  const queryClient = useQueryClient();
  const recorder = useRecorder();
  const open = useRecorderOpen();
  const folders = useFolderList(root);
  const [location, setLocation] = useState("Daily");
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState("");
  const locations = useMemo(() => saveLocations(folders.data ?? [], lang), [folders.data, lang]);

  useEffect(() => setRecorderStatus({ phase: recorder.phase, saving }), [recorder.phase, saving]);

  const save = async () => {
    if (!root || saving) return;
    setSaving(true);
    setSaveError("");
    try {
      const base64 = await recorder.toBase64();
      if (base64 == null) return;
      const saved = await saveRecording(queryClient, root, { base64, ext: recorder.ext, location });
      recorder.discard();
      setRecorderOpen(false);
      await invalidateListings(queryClient, root);
      openDocument({ root, relPath: saved.notePath });
    } catch (e) {
      setSaveError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  const pending = recorder.phase === "recording" || recorder.phase === "recorded" || saving;
  const pill = saving ? "saving" : recorder.phase === "recording" ? "recording" : "pending";
  return (
    <>
      {!open && pending && (
        <div className={`orv-voice-pill orv-voice-pill--${pill}`} role="status">
          <button type="button" className="orv-voice-pill__open" title={t(`voice.pill.${pill}.title`)} onClick={() => setRecorderOpen(true)}>
            {pill === "recording" && <span className="orv-voice__rec" aria-hidden="true" />}
            {t(`voice.pill.${pill}.label`)}
            {pill === "recording" && ` ${clock(recorder.seconds)}`}
          </button>
          {pill === "recording" && (
            <button type="button" className="orv-voice-pill__stop" aria-label={t("voice.pill.stop")} title={t("voice.pill.stop")} onClick={recorder.stop}>
              ■
            </button>
          )}
        </div>
      )}
      {open && (
        <VoiceRecorder
          phase={recorder.phase}
          seconds={recorder.seconds}
          errorMsg={recorder.errorMsg}
          previewUrl={recorder.previewUrl}
          saving={saving}
          saveError={saveError}
          location={location}
          locations={locations}
          onLocationChange={setLocation}
          onStart={() => void recorder.start()}
          onStop={recorder.stop}
          onReRecord={() => {
            recorder.discard();
            void recorder.start();
          }}
          onSave={() => void save()}
          onClose={() => setRecorderOpen(false)}
        />
      )}
    </>
  );
}
