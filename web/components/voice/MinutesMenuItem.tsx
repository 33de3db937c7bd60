"use client";
// The page menu's minutes item for an open audio file, enabled once the file's data is loaded.
import { useI18n } from "@/lib/i18n";
import { openMinutes } from "@/lib/voice";
import { type DocRef, fileKindOf, useFileData } from "@/lib/workspace";

export function MinutesMenuItem({ docRef }: { mainRoot: string; docRef: DocRef }) {
  const { t } = useI18n();
  const audio = fileKindOf(docRef.relPath) === "audio";
  const data = useFileData(audio ? docRef.root : "", audio ? docRef.relPath : "");
  if (!audio) return null;
  const file = data.data;
  return (
    <div className="orv-pm__group">
      <button
        type="button"
        className="orv-pm__item orv-pm__item--minutes"
        disabled={file == null}
        title={t("workspace.minutes.tooltip")}
        onClick={() => file && openMinutes({ root: docRef.root, audioRelPath: docRef.relPath, audioBase64: file.base64, mime: file.mime })}
      >
        {t("workspace.minutes.button")}
      </button>
    </div>
  );
}
