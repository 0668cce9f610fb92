// The back end's commands as the page calls them: one function per row of the command table, taking
// exactly the arguments its handler reads, typed as it reads them. The table and the argument types
// are generated from the back end's table (commandTable.ts); a call with a key the back end does not
// read, or without one it requires, fails the type check.
//
// The typed wrappers of api.ts and files.ts give the results their types.

import { invoke } from './client';
import { withBytes, type InvokeOptions, type RawBody } from './transport';
import { COMMAND_TABLE, type CommandArgs } from './commandTable';

export { COMMAND_TABLE, type CommandArgs };

export type CommandMode = 'sync' | 'async';

export interface CommandRow {
  readonly name: string;
  readonly mode: CommandMode;
  /** The argument keys, in the handler's order. */
  readonly args: readonly string[];
  /** The key the back end reads bytes under; the page sends them beside the arguments. */
  readonly bytes?: string;
  /** True for the one command whose payload is the raw request body. */
  readonly rawBody?: true;
}

export type CommandName = (typeof COMMAND_TABLE)[number]['name'];

export interface CommandOptions extends InvokeOptions {
  /** Bytes sent beside the arguments, as they are (a file's contents, pictures). */
  readonly bytes?: Uint8Array | readonly Uint8Array[];
}

type RawBodyCommand = Extract<(typeof COMMAND_TABLE)[number], { rawBody: true }>['name'];

type CommandFunction<N extends CommandName> = N extends RawBodyCommand
  ? <T = unknown>(body: RawBody, options?: InvokeOptions) => Promise<T>
  : CommandArgs[N] extends Record<string, never>
    ? <T = unknown>(args?: Record<string, never>, options?: CommandOptions) => Promise<T>
    : <T = unknown>(args: CommandArgs[N], options?: CommandOptions) => Promise<T>;

export type Commands = { readonly [N in CommandName]: CommandFunction<N> };

function send(name: string, args: object | RawBody | undefined, options: CommandOptions | undefined): Promise<unknown> {
  if (options?.bytes === undefined) return invoke(name, args ?? {}, options);
  const { bytes, ...rest } = options;
  return invoke(name, withBytes(args ?? {}, bytes), rest);
}

/** One function per command; a key left undefined is dropped when the arguments are sent. */
export const commands = Object.fromEntries(
  COMMAND_TABLE.map((row) => [row.name, (args?: object | RawBody, options?: CommandOptions) => send(row.name, args, options)]),
) as unknown as Commands;
