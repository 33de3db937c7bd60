// The HTTP clients as one provider of the model service: it answers the profiles of the six
// providers called over HTTP (the CLI agents have their own runner).
import type { AiProvider } from "../providers";
import { chatComplete, completeText, HTTP_PROVIDERS } from "./dispatch";

export const httpProvider: AiProvider = {
  id: "http",
  serves: (id) => id != null && (HTTP_PROVIDERS as readonly string[]).includes(id),
  chat: (settings, request) =>
    chatComplete(settings, request.messages, { system: request.system, tools: request.tools, maxTokens: request.maxTokens }),
  complete: completeText,
};
