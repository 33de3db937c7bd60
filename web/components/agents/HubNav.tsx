// The hub's left navigation: the groups and their sections (only the sections built so far), the
// Advising badge, the chat toggle and Close.
import { useI18n } from "@/lib/i18n";

import { type SectionId } from "./hubState";
import { countText } from "./Rich";

export const NAV_GROUPS: ReadonlyArray<{ id: string; labelKey: string; sections: readonly SectionId[] }> = [
  { id: "work", labelKey: "agentscreen.group.work", sections: ["advising", "goal", "task"] },
  { id: "automation", labelKey: "agentscreen.group.automation", sections: ["workflow", "skill", "scheduled"] },
  { id: "knowledge", labelKey: "agentscreen.group.knowledge", sections: ["docs", "links"] },
  { id: "operations", labelKey: "agentscreen.group.operations", sections: ["org", "log", "dashboard"] },
];

export interface HubNavProps {
  section: SectionId;
  /** The sections that have a view; the others are left out. */
  available: ReadonlySet<SectionId>;
  adviceCount: number;
  chatShown: boolean;
  onSection(section: SectionId): void;
  onToggleChat(): void;
  onClose(): void;
}

export function HubNav({ section, available, adviceCount, chatShown, onSection, onToggleChat, onClose }: HubNavProps) {
  const { t } = useI18n();
  return (
    <nav className="orv-hub__nav" aria-label={t("agentscreen.menu.aria")}>
      <div className="orv-hub__brand">{t("agentscreen.brand")}</div>
      {NAV_GROUPS.map((group) => {
        const sections = group.sections.filter((s) => available.has(s));
        if (sections.length === 0) return null;
        return (
          <div key={group.id} className="orv-hub__group" role="group" aria-label={t(group.labelKey)}>
            <div className="orv-hub__group-label">{t(group.labelKey)}</div>
            {sections.map((id) => (
              <button
                key={id}
                type="button"
                className={`orv-hub__navitem${id === section ? " orv-hub__navitem--active" : ""}`}
                data-section={id}
                aria-current={id === section ? "page" : undefined}
                onClick={() => onSection(id)}
              >
                <span>{t(`agentscreen.section.${id}`)}</span>
                {id === "advising" && adviceCount > 0 && <span className="orv-hub__badge">{countText(adviceCount)}</span>}
              </button>
            ))}
          </div>
        );
      })}
      <div className="orv-hub__navfoot">
        <button type="button" className="orv-hub__navitem" onClick={onToggleChat} aria-pressed={chatShown}>
          {t(chatShown ? "agentscreen.chat.hide" : "agentscreen.chat.show")}
        </button>
        <button type="button" className="orv-hub__navitem" onClick={onClose}>
          {t("common.close")}
        </button>
      </div>
    </nav>
  );
}
