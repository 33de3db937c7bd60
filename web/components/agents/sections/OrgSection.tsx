// "Organization": the member cards, the add form, the suggested members and "Recommend agents".
import { useState } from "react";

import { addMember, useHubProfiles, useTeam } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { Rich } from "../Rich";
import { useRecommend } from "../useRecommend";
import { MemberCard } from "./MemberCard";
import { SectionHead } from "./SectionHead";

function AddMember({ root }: { root: string }) {
  const { t } = useI18n();
  const profiles = useHubProfiles(root);
  const [f, setF] = useState({ name: "", title: "", role: "", aiProfileId: "" });
  const save = () => {
    if (addMember(root, f.name, f.role, f.title || undefined, f.aiProfileId || undefined)) setF({ name: "", title: "", role: "", aiProfileId: "" });
  };
  return (
    <form
      className="orv-hub__add orv-hub__row"
      aria-label={t("agentscreen.org.add")}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <input aria-label={t("agentscreen.org.add.namePlaceholder")} placeholder={t("agentscreen.org.add.namePlaceholder")} value={f.name} onChange={(e) => setF({ ...f, name: e.target.value })} />
      <input aria-label={t("agentscreen.org.add.titlePlaceholder")} placeholder={t("agentscreen.org.add.titlePlaceholder")} value={f.title} onChange={(e) => setF({ ...f, title: e.target.value })} />
      <input aria-label={t("agentscreen.org.add.rolePlaceholder")} placeholder={t("agentscreen.org.add.rolePlaceholder")} value={f.role} onChange={(e) => setF({ ...f, role: e.target.value })} />
      <select aria-label={t("agentscreen.node.aiProfile")} value={f.aiProfileId} onChange={(e) => setF({ ...f, aiProfileId: e.target.value })}>
        <option value="">{t("agentscreen.aiProfile.inheritWorkspace")}</option>
        {profiles.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
      <button type="submit" className="orv-hub__btn orv-hub__btn--primary" disabled={!f.name.trim()}>
        {t("agentscreen.org.add")}
      </button>
    </form>
  );
}

export function OrgSection({ root }: SectionProps) {
  const { t } = useI18n();
  const { displayTeam } = useTeam(root);
  const recommend = useRecommend(root, "team");
  const members = displayTeam.filter((m) => !m.proposedByAgent);
  const suggested = displayTeam.filter((m) => m.proposedByAgent);
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.org.title")}>
      <SectionHead title={t("agentscreen.org.title")} sub={t("agentscreen.org.sub")}>
        <button type="button" className="orv-hub__btn" disabled={recommend.busy} onClick={recommend.run}>
          {t(recommend.busy ? "agentscreen.org.recommending" : "agentscreen.org.recommend")}
        </button>
      </SectionHead>
      <AddMember root={root} />
      {members.length <= 1 && suggested.length === 0 && (
        <p className="orv-hub__empty">
          <Rich text={t("agentscreen.org.empty")} />
        </p>
      )}
      <div className="orv-hub__grid">
        {members.map((m) => (
          <MemberCard key={m.id} root={root} member={m} />
        ))}
      </div>
      {suggested.length > 0 && (
        <div className="orv-hub__groupbox" data-group="suggested">
          <h3 className="orv-hub__grouphead">{t("agentscreen.org.proposed", { count: suggested.length })}</h3>
          <div className="orv-hub__grid">
            {suggested.map((m) => (
              <MemberCard key={m.id} root={root} member={m} />
            ))}
          </div>
        </div>
      )}
    </section>
  );
}
