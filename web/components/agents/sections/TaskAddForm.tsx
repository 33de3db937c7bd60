// The add form: title, notes, tags (comma-separated), assigned agent, AI profile override and
// workflow.
import { useState } from "react";

import { type TeamMember, type Workflow, addTask, useHubProfiles } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

export function TaskAddForm({ root, members, workflows, onDone }: { root: string; members: readonly TeamMember[]; workflows: readonly Workflow[]; onDone(): void }) {
  const { t } = useI18n();
  const profiles = useHubProfiles(root);
  const [title, setTitle] = useState("");
  const [detail, setDetail] = useState("");
  const [tags, setTags] = useState("");
  const [agentId, setAgentId] = useState("");
  const [profile, setProfile] = useState("");
  const [workflowId, setWorkflowId] = useState("");
  const save = () => {
    const agent = members.find((m) => m.id === agentId);
    const added = addTask(root, {
      title,
      detail,
      tags: tags.split(",").map((s) => s.trim()),
      ...(agent ? { agentId: agent.id, agentName: agent.name } : {}),
      ...(profile ? { aiProfileId: profile } : {}),
      ...(workflowId ? { workflowId } : {}),
    });
    if (added) onDone();
  };
  return (
    <form
      className="orv-hub__add orv-hub__taskform"
      aria-label={t("agentscreen.task.add")}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <input aria-label={t("agentscreen.task.add.titlePlaceholder")} placeholder={t("agentscreen.task.add.titlePlaceholder")} value={title} onChange={(e) => setTitle(e.target.value)} autoFocus />
      <textarea aria-label={t("agentscreen.task.detailPlaceholder")} placeholder={t("agentscreen.task.detailPlaceholder")} value={detail} onChange={(e) => setDetail(e.target.value)} />
      <input aria-label={t("agentscreen.task.add.tagsPlaceholder")} placeholder={t("agentscreen.task.add.tagsPlaceholder")} value={tags} onChange={(e) => setTags(e.target.value)} />
      <div className="orv-hub__row">
        <select aria-label={t("agentscreen.task.agent")} value={agentId} onChange={(e) => setAgentId(e.target.value)}>
          <option value="">{t("agentscreen.task.agent.none")}</option>
          {members.map((m) => (
            <option key={m.id} value={m.id}>
              {m.name}
            </option>
          ))}
        </select>
        <select aria-label={t("agentscreen.task.aiProfile")} value={profile} onChange={(e) => setProfile(e.target.value)} title={t("agentscreen.org.profileHint")}>
          <option value="">{t("agentscreen.aiProfile.inheritAgent")}</option>
          {profiles.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <select aria-label={t("agentscreen.task.workflow")} value={workflowId} onChange={(e) => setWorkflowId(e.target.value)}>
          <option value="">{t("agentscreen.task.workflow.none")}</option>
          {workflows.map((w) => (
            <option key={w.id} value={w.id}>
              {w.name}
            </option>
          ))}
        </select>
      </div>
      <div className="orv-hub__row">
        <button type="submit" className="orv-hub__btn orv-hub__btn--primary" disabled={!title.trim()}>
          {t("common.add")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onDone}>
          {t("common.cancel")}
        </button>
      </div>
    </form>
  );
}
