// A stand-in for the `claude` tool that answers a question over the library
// the way the real tool does: it reads the MCP configuration it was given,
// starts each configured server with the official client (stdio, input left
// open, only the environment an MCP client passes on), calls the companion
// server's tools and builds its answer from what they returned. Failures go
// to standard error with exit status 1, as the tool reports them.
//
//   claude -p ... --mcp-config JSON-OR-FILE ... --allowedTools a,b < prompt
//   claude mcp add --scope user NAME -- COMMAND [ARGS...]
//
// `mcp add` keeps the server in $HOME/.claude.json; a run without
// --strict-mcp-config also uses the servers kept there.
import fs from 'node:fs';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const args = process.argv.slice(2);
const userConfig = path.join(process.env.HOME ?? '/nonexistent', '.claude.json');
const readJson = (file) => JSON.parse(fs.readFileSync(file, 'utf8'));
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};

const fail = (message) => {
  process.stderr.write(`stand-in claude: ${message}\n`);
  process.exit(1);
};

if (args[0] === 'mcp' && args[1] === 'add') {
  const dashes = args.indexOf('--');
  const [name] = args.slice(2, dashes).filter((a, i, all) => !a.startsWith('-') && all[i - 1] !== '--scope');
  if (dashes < 0 || !name || dashes + 1 >= args.length) fail(`usage: claude mcp add [--scope user] NAME -- COMMAND: ${args}`);
  const config = fs.existsSync(userConfig) ? readJson(userConfig) : {};
  config.mcpServers = { ...config.mcpServers, [name]: { command: args[dashes + 1], args: args.slice(dashes + 2) } };
  fs.writeFileSync(userConfig, JSON.stringify(config));
  console.log(`Added stdio MCP server ${name}`);
  process.exit(0);
}

if (!args.includes('-p')) fail(`unsupported command line: ${args.join(' ')}`);

// The configuration: a JSON text or a file holding one, as the real tool takes it.
const servers = {};
const given = option('--mcp-config');
if (given !== undefined) {
  let parsed;
  try {
    parsed = JSON.parse(given);
  } catch {
    parsed = readJson(given);
  }
  Object.assign(servers, parsed.mcpServers);
}
if (!args.includes('--strict-mcp-config') && fs.existsSync(userConfig))
  Object.assign(servers, readJson(userConfig).mcpServers);
const allowed = new Set((option('--allowedTools') ?? '').split(',').filter(Boolean));

const prompt = fs.readFileSync(0, 'utf8');
const question = prompt.slice(prompt.lastIndexOf('質問：') + '質問：'.length);
// The words between 「」 are what is looked for; else the whole question.
const quoted = /「([^」]+)」/.exec(question);
const query = quoted ? quoted[1] : question.trim();

const server = servers.quorvix;
if (!server) fail(`no quorvix server in the configuration: ${JSON.stringify(servers)}`);
const timeout = { timeout: 10000 };
const transport = new StdioClientTransport({
  command: server.command, args: server.args ?? [], env: server.env, stderr: 'inherit',
});
const client = new Client({ name: 'claude-stand-in', version: '1.0.0' });

const call = async (name, toolArgs) => {
  if (!allowed.has(`mcp__quorvix__${name}`)) fail(`${name} is not among the allowed tools: ${[...allowed]}`);
  const result = await client.callTool({ name, arguments: toolArgs }, undefined, timeout);
  const text = result.content?.[0]?.text ?? '';
  if (result.isError) fail(`${name}: ${text}`);
  // The real tool refuses a result over 25,000 tokens; no text of this many
  // characters is fewer tokens than that.
  if (text.length > 100000) fail(`${name}: a result of ${text.length} characters is more than the tool takes`);
  return JSON.parse(text);
};

try {
  await client.connect(transport, timeout);
  const { tools } = await client.listTools(undefined, timeout);
  for (const name of ['list_recordings', 'search_recordings', 'get_summary', 'get_transcript'])
    if (!tools.some((t) => t.name === name)) fail(`the server offers no ${name}`);

  const listed = await call('list_recordings', {});
  const found = await call('search_recordings', { query });
  const lines = [`録音は ${listed.length} 件あります。`];
  if (found.length === 0) {
    lines.push('録音からは分かりません');
  } else {
    const hit = found[0];
    // A long transcript comes in parts: read on until the words turn up.
    let said;
    for (let offset = 0; said === undefined && offset !== undefined;) {
      const part = await call('get_transcript', { id: hit.id, offset });
      said = (part.transcript ?? '').split('\n').find((line) => line.includes(query));
      offset = part.nextOffset;
    }
    lines.push(`「${query}」の話は次の録音にあります。`, '', `- ${said}`, '', `出典：${hit.title}（${hit.date}）`);
  }
  console.log(lines.join('\n'));
} catch (error) {
  fail(error?.stack ?? String(error));
} finally {
  await client.close();
}
