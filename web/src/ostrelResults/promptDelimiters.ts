// The recipes' prompts put the content between two lines `"""`, and small models often answer a
// text recipe in the same frame. The frame is the prompt's, not the answer's: shown, staged or
// written into the document it would add two lines the user never wrote. (The back end's
// `without_prompt_delimiters` reads the chat's recipe results by the same rule.)

const DELIMITER = '"""';

/** The lines between a first and a last line that are the delimiter, when there are such lines. */
function framedInside(text: string): string | null {
  const lines = text.trim().split('\n');
  if (lines.length < 3) return null;
  if (lines[0]?.trim() !== DELIMITER || lines[lines.length - 1]?.trim() !== DELIMITER) return null;
  return lines.slice(1, -1).join('\n');
}

/** `answer` without its first and last lines when both are the delimiter and `input` is not framed so. */
export function withoutPromptDelimiters(answer: string, input: string): string {
  const inside = framedInside(answer);
  if (inside === null || framedInside(input) !== null) return answer;
  return inside.trim();
}
