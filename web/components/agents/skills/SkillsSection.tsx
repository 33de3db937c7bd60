// "Skills": the enabled and the disabled ones, the add form (name, when to use, instructions,
// linked workflow), "Create with AI" through the automation the window provides, and per skill
// the switch, editing and deleting.
import "../workflows/screens.css";
import { useState } from "react";

import { type Skill, addSkill, removeSkill, toggleSkill, updateSkill, useHubAutomation, useSkills, useWorkflows } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { confirmed } from "../Rich";
import { SectionHead } from "../sections/SectionHead";

interface Fields {
  name: string;
  description: string;
  body: string;
  workflowId: string;
}

const EMPTY: Fields = { name: "", description: "", body: "", workflowId: "" };

function SkillForm({
  root,
  initial,
  submit,
  onDone,
  label,
}: {
  root: string;
  initial: Fields;
  submit(f: Fields): boolean;
  onDone(): void;
  label: string;
}) {
  const { t } = useI18n();
  const workflows = useWorkflows(root);
  const [f, setF] = useState(initial);
  return (
    <form
      className="orv-hub__add orv-hub__block"
      aria-label={label}
      onSubmit={(e) => {
        e.preventDefault();
        if (submit(f)) onDone();
      }}
    >
      <label className="orv-hub__field">
        <span>{t("agentscreen.skill.field.name")}</span>
        <input
          aria-label={t("agentscreen.skill.field.name")}
          placeholder={t("agentscreen.skill.add.namePlaceholder")}
          value={f.name}
          onChange={(e) => setF({ ...f, name: e.target.value })}
        />
      </label>
      <label className="orv-hub__field">
        <span>{t("agentscreen.skill.field.when")}</span>
        <input
          aria-label={t("agentscreen.skill.field.when")}
          placeholder={t("agentscreen.skill.add.descPlaceholder")}
          value={f.description}
          onChange={(e) => setF({ ...f, description: e.target.value })}
        />
      </label>
      <label className="orv-hub__field">
        <span>{t("agentscreen.skill.field.instructions")}</span>
        <textarea
          rows={6}
          aria-label={t("agentscreen.skill.field.instructions")}
          placeholder={t("agentscreen.skill.add.bodyPlaceholder")}
          value={f.body}
          onChange={(e) => setF({ ...f, body: e.target.value })}
        />
      </label>
      <label className="orv-hub__field">
        <span>{t("agentscreen.skill.workflow")}</span>
        <select aria-label={t("agentscreen.skill.workflow")} value={f.workflowId} onChange={(e) => setF({ ...f, workflowId: e.target.value })}>
          <option value="">{t("agentscreen.skill.workflow.none")}</option>
          {workflows.map((w) => (
            <option key={w.id} value={w.id}>
              {w.name}
            </option>
          ))}
        </select>
      </label>
      <div className="orv-hub__row">
        <button type="submit" className="orv-hub__btn orv-hub__btn--primary" disabled={!f.name.trim()}>
          {t("common.save")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onDone}>
          {t("common.cancel")}
        </button>
      </div>
    </form>
  );
}

function SkillCard({ root, skill, workflowName }: { root: string; skill: Skill; workflowName?: string }) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  if (editing) {
    return (
      <SkillForm
        root={root}
        label={t("common.edit")}
        initial={{ name: skill.name, description: skill.description, body: skill.body, workflowId: skill.workflowId ?? "" }}
        submit={(f) => updateSkill(root, skill.id, f)}
        onDone={() => setEditing(false)}
      />
    );
  }
  return (
    <article className="orv-hub__card orv-skill" data-skill={skill.id} data-enabled={skill.enabled ? "yes" : "no"}>
      <h3 className="orv-hub__card-title">{skill.name}</h3>
      {skill.description && (
        <p className="orv-hub__card-detail">
          {t("agentscreen.skill.field.when")}: {skill.description}
        </p>
      )}
      {skill.body.trim() && <pre className="orv-skill__body">{skill.body.trim()}</pre>}
      {workflowName && (
        <p className="orv-hub__muted">
          {t("agentscreen.skill.workflow")}: {workflowName}
        </p>
      )}
      <div className="orv-hub__row">
        <button type="button" className="orv-hub__btn" aria-pressed={skill.enabled} onClick={() => toggleSkill(root, skill.id)}>
          {t(skill.enabled ? "agentscreen.skill.disable" : "agentscreen.skill.enable")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={() => setEditing(true)}>
          {t("common.edit")}
        </button>
        <button
          type="button"
          className="orv-hub__btn orv-hub__btn--danger"
          onClick={() => {
            if (confirmed(t("agentscreen.skill.deleteConfirm", { name: skill.name }))) removeSkill(root, skill.id);
          }}
        >
          {t("common.delete")}
        </button>
      </div>
    </article>
  );
}

function CreateWithAi({ root, onDone }: { root: string; onDone(): void }) {
  const { t } = useI18n();
  const automation = useHubAutomation();
  const [request, setRequest] = useState("");
  const [busy, setBusy] = useState(false);
  const run = async () => {
    if (!automation || !request.trim() || busy) return;
    setBusy(true);
    try {
      if (await automation.createSkill(root, request.trim())) {
        setRequest("");
        onDone();
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="orv-hub__add orv-hub__block"
      aria-label={t("agentscreen.skill.aiCreate")}
      onSubmit={(e) => {
        e.preventDefault();
        void run();
      }}
    >
      <label className="orv-hub__field">
        <span>{t("agentscreen.skill.ai.request")}</span>
        <textarea
          rows={3}
          aria-label={t("agentscreen.skill.ai.request")}
          placeholder={t("agentscreen.skill.ai.placeholder")}
          value={request}
          onChange={(e) => setRequest(e.target.value)}
        />
      </label>
      <div className="orv-hub__row">
        <button type="submit" className="orv-hub__btn orv-hub__btn--primary" disabled={!automation || busy || !request.trim()}>
          {t(busy ? "agentscreen.skill.generating" : "agentscreen.skill.ai.submit")}
        </button>
        <button type="button" className="orv-hub__btn" onClick={onDone}>
          {t("common.cancel")}
        </button>
      </div>
    </form>
  );
}

export function SkillsSection({ root }: SectionProps) {
  const { t } = useI18n();
  const skills = useSkills(root);
  const workflows = useWorkflows(root);
  const [open, setOpen] = useState<"add" | "ai" | null>(null);
  const nameOf = (id?: string) => (id ? workflows.find((w) => w.id === id)?.name : undefined);
  const groups: Array<[string, Skill[]]> = [
    ["on", skills.filter((s) => s.enabled)],
    ["off", skills.filter((s) => !s.enabled)],
  ];
  return (
    <section className="orv-hub__page" aria-label={t("agentscreen.skill.title")}>
      <SectionHead title={t("agentscreen.skill.title")} sub={t("agentscreen.skill.sub")}>
        <button type="button" className="orv-hub__btn" aria-expanded={open === "ai"} onClick={() => setOpen(open === "ai" ? null : "ai")}>
          {t("agentscreen.skill.aiCreate")}
        </button>
        <button
          type="button"
          className="orv-hub__btn orv-hub__btn--primary"
          aria-expanded={open === "add"}
          onClick={() => setOpen(open === "add" ? null : "add")}
        >
          {t("agentscreen.skill.add")}
        </button>
      </SectionHead>
      <p className="orv-hub__muted">{t("agentscreen.skill.relationshipHint")}</p>
      {open === "add" && (
        <SkillForm
          root={root}
          label={t("agentscreen.skill.add")}
          initial={EMPTY}
          submit={(f) => addSkill(root, f) !== null}
          onDone={() => setOpen(null)}
        />
      )}
      {open === "ai" && <CreateWithAi root={root} onDone={() => setOpen(null)} />}
      {skills.length === 0 && <p className="orv-hub__empty">{t("agentscreen.skill.empty")}</p>}
      {groups.map(([id, list]) =>
        list.length === 0 ? null : (
          <div key={id} className="orv-hub__groupbox" data-group={id}>
            <h3 className="orv-hub__grouphead">
              {t(`agentscreen.skill.group.${id}`)} <span className="orv-hub__count">{list.length}</span>
            </h3>
            <div className="orv-hub__grid">
              {list.map((s) => (
                <SkillCard key={s.id} root={root} skill={s} workflowName={nameOf(s.workflowId)} />
              ))}
            </div>
          </div>
        ),
      )}
    </section>
  );
}
