"use client";

// The editor's section of the settings: the attachment folders, the default one starred.
import { useState } from "react";

import { attachmentSettings } from "@/lib/editor/attachmentSettings";
import { useI18n } from "@/lib/i18n";
import { normalizeFolderName, useSettingsSlice, type SettingsTabProps } from "@/lib/settings";
import { HtmlHint, Section } from "@/components/settings";

export function AttachmentsSettings({ root }: SettingsTabProps) {
  const { t } = useI18n();
  const [eff, setWs] = useSettingsSlice(root, attachmentSettings);
  const [name, setName] = useState("");
  const candidate = normalizeFolderName(name);
  const canAdd = candidate != null && !eff.attachmentFolders.includes(candidate);
  const add = () => {
    if (!canAdd) return;
    setWs({ attachmentFolders: [...eff.attachmentFolders, candidate] });
    setName("");
  };
  return (
    <Section title={t("settings.attachments.title")}>
      <HtmlHint html={t("settings.attachments.hint")} />
      <ul className="orv-settings__chips">
        {eff.attachmentFolders.map((f) => (
          <li key={f} className={f === eff.defaultAttachmentFolder ? "orv-settings__chip orv-settings__chip--active" : "orv-settings__chip"}>
            <button
              type="button"
              title={t("settings.attachments.setDefault")}
              onClick={() => setWs({ attachmentFolders: eff.attachmentFolders, defaultAttachmentFolder: f })}
            >
              {f === eff.defaultAttachmentFolder ? `★ ${f}` : f}
            </button>
            {eff.attachmentFolders.length > 1 && (
              <button
                type="button"
                aria-label={t("settings.attachments.deleteFolder", { name: f })}
                onClick={() => setWs({ attachmentFolders: eff.attachmentFolders.filter((x) => x !== f) })}
              >
                ×
              </button>
            )}
          </li>
        ))}
      </ul>
      <span className="orv-settings__row">
        <input
          aria-label={t("settings.attachments.add")}
          value={name}
          placeholder={t("settings.attachments.addPlaceholder")}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <button type="button" className="orv-settings__btn" disabled={!canAdd} onClick={add}>
          {t("settings.attachments.add")}
        </button>
      </span>
    </Section>
  );
}

