// Reading a model's answer: the JSON object it was asked for, in a fenced block or among prose.

export const NO_JSON_OBJECT = "no JSON object";

/** The JSON object of an answer: inside its fenced block when it has one, from the first "{" to the last "}". */
export function readJsonObject(answer: string): unknown {
  const trimmed = answer.trim();
  const fenced = /```(?:json)?[ \t]*\r?\n?([\s\S]*?)```/i.exec(trimmed);
  const body = fenced ? fenced[1] : trimmed;
  const first = body.indexOf("{");
  const last = body.lastIndexOf("}");
  if (first < 0 || last < first) throw new Error(NO_JSON_OBJECT);
  return JSON.parse(body.slice(first, last + 1));
}
