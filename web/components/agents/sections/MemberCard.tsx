// One member: avatar, name, title, role and badge ("Lead", "Member", "Suggested"); editing of
// name, title, role, persona, AI profile and avatar; a suggested one offers "Add to team" and
// "Exclude".
import { useState } from "react";

import { AVATAR_COLORS, type AvatarColor, type TeamMember, acceptMember, isMaster, removeMember, updateMember, useHubProfiles } from "@/lib/agents";
import { Avatar } from "@/components/shared";
import { useI18n } from "@/lib/i18n";

function MemberEdit({ root, member, onDone }: { root: string; member: TeamMember; onDone(): void }) {
  const { t } = useI18n();
  const profiles = useHubProfiles(root);
  const [f, setF] = useState({
    name: member.name,
    title: member.title ?? "",
    role: member.role,
    persona: member.persona ?? "",
    aiProfileId: member.aiProfileId ?? "",
    emoji: member.avatar?.emoji ?? "",
    color: member.avatar?.color ?? "",
  });
  const field = (key: keyof typeof f, label: string, placeholder: string, area = false) => {
    const props = { "aria-label": label, placeholder, value: f[key], onChange: (e: { target: { value: string } }) => setF({ ...f, [key]: e.target.value }) };
    return <label className="orv-hub__field">{label}{area ? <textarea {...props} /> : <input {...props} />}</label>;
  };
  const save = () => {
    const avatar = f.emoji.trim() || f.color ? { ...(f.emoji.trim() ? { emoji: f.emoji.trim() } : {}), ...(f.color ? { color: f.color as AvatarColor } : {}) } : null;
    if (updateMember(root, member.id, { name: f.name, title: f.title, role: f.role, persona: f.persona, aiProfileId: f.aiProfileId, avatar })) onDone();
  };
  return (
    <div className="orv-hub__edit">
      {field("name", t("agentscreen.node.name"), t("agentscreen.node.namePlaceholder"))}
      {field("title", t("agentscreen.node.title"), t("agentscreen.node.titlePlaceholder"))}
      {field("role", t("agentscreen.node.role"), t("agentscreen.node.rolePlaceholder"), true)}
      {field("persona", t("agentscreen.node.persona"), t("agentscreen.node.personaPlaceholder"), true)}
      <label className="orv-hub__field">
        {t("agentscreen.node.aiProfile")}
        <select value={f.aiProfileId} onChange={(e) => setF({ ...f, aiProfileId: e.target.value })} title={t("agentscreen.org.profileHint")}>
          <option value="">{t("agentscreen.aiProfile.inheritWorkspace")}</option>
          {profiles.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      {field("emoji", t("agentscreen.node.avatarEmoji"), t("agentscreen.node.avatarEmojiPlaceholder"))}
      <label className="orv-hub__field">
        {t("agentscreen.node.avatarColor")}
        <select value={f.color} onChange={(e) => setF({ ...f, color: e.target.value })}>
          <option value="">{t("agentscreen.node.avatarColorAuto")}</option>
          {AVATAR_COLORS.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </label>
      <p className="orv-hub__hint">{t("agentscreen.node.avatarHint")}</p>
      <div className="orv-hub__row">
        <button type="button" className="orv-hub__btn orv-hub__btn--primary" disabled={!f.name.trim()} onClick={save}>
          {t("common.save")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onDone}>
          {t("common.cancel")}
        </button>
      </div>
    </div>
  );
}

export function MemberCard({ root, member }: { root: string; member: TeamMember }) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  const master = isMaster(member);
  const badge = master ? "agentscreen.node.badge.master" : member.proposedByAgent ? "agentscreen.node.badge.proposed" : "agentscreen.node.badge.member";
  return (
    <article className="orv-hub__card orv-hub__member" data-member={member.id}>
      <div className="orv-hub__row">
        <Avatar name={member.name} avatar={member.avatar} size="md" />
        <div>
          <strong className="orv-hub__card-title">{member.name}</strong>
          {member.title && <span className="orv-hub__muted"> · {member.title}</span>}
        </div>
        <span className="orv-hub__chip">{t(badge)}</span>
      </div>
      {editing ? (
        <MemberEdit root={root} member={member} onDone={() => setEditing(false)} />
      ) : (
        <>
          {member.role && <p className="orv-hub__card-detail">{member.role}</p>}
          {member.aiProfileId && <p className="orv-hub__muted">{`${t("agentscreen.node.aiProfile")}: ${member.aiProfileId}`}</p>}
          <div className="orv-hub__row">
            {member.proposedByAgent && (
              <>
                <button type="button" className="orv-hub__btn orv-hub__btn--primary" onClick={() => acceptMember(root, member.id)}>
                  {t("agentscreen.node.addToTeam")}
                </button>
                <button type="button" className="orv-hub__btn" onClick={() => removeMember(root, member.id)}>
                  {t("agentscreen.node.exclude")}
                </button>
              </>
            )}
            <button type="button" className="orv-hub__btn" onClick={() => setEditing(true)}>
              {t("common.edit")}
            </button>
            {!master && !member.proposedByAgent && (
              <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={() => removeMember(root, member.id)}>
                {t("common.delete")}
              </button>
            )}
          </div>
        </>
      )}
    </article>
  );
}
