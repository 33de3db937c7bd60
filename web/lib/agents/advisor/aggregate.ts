// The judges' findings put together: a finding needs a conclusion, a next action and evidence from
// two different resources (else it counts as weak evidence); per issue key the most severe finding
// stays (ties: more evidence), then per subject (ties: more evidence, then the issue key); the
// rest in order of severity, then issue key.
import { refIdentity } from "./facts";
import type { Finding } from "./judge";

export interface Aggregated {
  findings: Finding[];
  weakEvidence: number;
}

const resources = (f: Finding) => new Set(f.evidence.map((e) => refIdentity(e.ref))).size;

/** Whether `a` beats `b`: higher severity, then more evidence, then the smaller issue key. */
const beats = (a: Finding, b: Finding, byKey: boolean) =>
  a.severity !== b.severity
    ? a.severity > b.severity
    : a.evidence.length !== b.evidence.length
      ? a.evidence.length > b.evidence.length
      : byKey && a.issueKey < b.issueKey;

const subjectKey = (f: Finding) => `${refIdentity(f.subject)}|${f.subject.sheetId ?? ""}`;

function bestBy(list: readonly Finding[], key: (f: Finding) => string, byKey: boolean): Finding[] {
  const best = new Map<string, Finding>();
  for (const f of list) {
    const k = key(f);
    const old = best.get(k);
    if (!old || beats(f, old, byKey)) best.set(k, f);
  }
  return [...best.values()];
}

export function aggregateFindings(all: readonly Finding[]): Aggregated {
  let weakEvidence = 0;
  const strong = all.filter((f) => {
    if (!f.conclusion.trim() || !f.nextAction.trim()) return false;
    if (resources(f) < 2) {
      weakEvidence++;
      return false;
    }
    return true;
  });
  const perKey = bestBy(strong, (f) => f.issueKey, false);
  const perSubject = bestBy(perKey, subjectKey, true);
  perSubject.sort((a, b) => b.severity - a.severity || (a.issueKey < b.issueKey ? -1 : a.issueKey > b.issueKey ? 1 : 0));
  return { findings: perSubject, weakEvidence };
}
