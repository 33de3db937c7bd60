// The control protocol of an interactive claude run: claude reads JSON messages on its standard
// input (the prompt, the answers to its permission questions) and asks its questions as control
// requests on its output. The run opens with an initialize request; the prompt goes only once
// claude has answered it. Each permission question is answered by its request id, unless claude
// cancelled it meanwhile; several may wait at once.
import type { CliPermissionDecision, CliPermissionRequest, CliRunOptions } from "../types";
import { cliText, PERMISSION_DENIED, PERMISSION_UNANSWERED } from "./texts";

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);

export interface ControlChannel {
  /** Writes one message as a line of JSON (failures are the channel's to ignore). */
  send(message: Json): void;
  /** Closes the agent's input. */
  endInput(): void;
  /** Whether the run has ended (answers are then dropped). */
  ended(): boolean;
}

export interface ControlSession {
  /** Sends the initialize request; called once the run has started. */
  start(): void;
  /**
   * Handles a line of the agent's output that the protocol owns and answers true; false for a
   * line to read as any other (a "result" is both: the input is closed, and it is read on).
   */
  handle(o: Json): boolean;
}

/**
 * The decision as it is written back: allow with an input, or deny with a message. The runner's
 * own deny messages are in the interface's language: the model reads them and answers the user,
 * who may see them quoted.
 */
function answerOf(decision: CliPermissionDecision | null, request: CliPermissionRequest): Json {
  if (decision?.behavior === "allow")
    return { behavior: "allow", updatedInput: isObject(decision.updatedInput) ? decision.updatedInput : request.input };
  if (decision?.behavior === "deny") return { behavior: "deny", message: decision.message || cliText(PERMISSION_DENIED) };
  return { behavior: "deny", message: cliText(PERMISSION_UNANSWERED) };
}

function permissionRequest(request: Json): CliPermissionRequest {
  const out: CliPermissionRequest = {
    toolName: typeof request.tool_name === "string" && request.tool_name !== "" ? request.tool_name : "tool",
    input: isObject(request.input) ? request.input : {},
  };
  if (typeof request.tool_use_id === "string") out.toolUseId = request.tool_use_id;
  if ("permission_suggestions" in request) out.suggestions = request.permission_suggestions;
  return out;
}

export function controlSession(options: Pick<CliRunOptions, "prompt" | "onPermission">, channel: ControlChannel): ControlSession {
  let initId: string | null = null;
  let prompted = false;
  // the permission questions waiting for the user, by request id
  const waiting = new Map<unknown, { cancelled: boolean }>();

  async function ask(id: unknown, request: Json): Promise<void> {
    const slot = { cancelled: false };
    waiting.set(id, slot);
    const asked = permissionRequest(request);
    let decision: CliPermissionDecision | null = null;
    try {
      if (options.onPermission) {
        const got: unknown = await options.onPermission(asked);
        decision = isObject(got) ? (got as unknown as CliPermissionDecision) : null;
      }
    } catch {
      decision = null;
    }
    if (waiting.get(id) === slot) waiting.delete(id);
    if (slot.cancelled || channel.ended()) return;
    channel.send({ type: "control_response", response: { subtype: "success", request_id: id, response: answerOf(decision, asked) } });
  }

  return {
    start() {
      initId = crypto.randomUUID();
      channel.send({ type: "control_request", request_id: initId, request: { subtype: "initialize" } });
    },
    handle(o) {
      switch (o.type) {
        case "control_response": {
          const id = isObject(o.response) ? o.response.request_id : undefined;
          if (!prompted && initId !== null && id === initId) {
            prompted = true;
            channel.send({ type: "user", session_id: "", message: { role: "user", content: options.prompt }, parent_tool_use_id: null });
          }
          return true;
        }
        case "control_request": {
          const request = isObject(o.request) ? o.request : {};
          if (request.subtype === "can_use_tool") void ask(o.request_id, request);
          else {
            const subtype = typeof request.subtype === "string" && request.subtype !== "" ? request.subtype : "unknown";
            channel.send({
              type: "control_response",
              response: { subtype: "error", request_id: o.request_id, error: `unsupported control request: ${subtype}` },
            });
          }
          return true;
        }
        case "control_cancel_request": {
          const slot = waiting.get(o.request_id);
          if (slot) slot.cancelled = true;
          return true;
        }
        case "result":
          channel.endInput();
          return false;
        default:
          return false;
      }
    },
  };
}
