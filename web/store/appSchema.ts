import { column, Schema, Table } from '@powersync/common';

// The seven synchronised tables. `id` (text primary key) is added by the sync layer. Only the
// first four are read and written on the device; the others are received and never touched.

const snippets = new Table({
  title: column.text,
  description: column.text,
  folder_id: column.text,
  tags: column.text,
  context: column.text,
  created_at: column.text,
  updated_at: column.text,
  user_id: column.text,
  status: column.text,
  is_favorite: column.integer,
  is_shared: column.integer,
});

const folders = new Table({
  name: column.text,
  icon: column.text,
  parent_id: column.text,
  user_id: column.text,
});

const fragments = new Table(
  {
    snippet_id: column.text,
    title: column.text,
    content: column.text,
    language: column.text,
    order_index: column.integer,
    created_at: column.text,
    updated_at: column.text,
    user_id: column.text,
  },
  // The snippet statement looks fragments up by snippet for every row; without this index that
  // is a scan of all fragments per snippet.
  { indexes: { snippet: ['snippet_id'] } },
);

const tags = new Table({
  name: column.text,
  color: column.text,
  user_id: column.text,
});

const user_settings = new Table({
  user_id: column.text,
  llm_provider: column.text,
  default_language: column.text,
  lowercase_tags: column.integer,
  tag_delimiter: column.text,
  created_at: column.text,
  updated_at: column.text,
});

const api_usage = new Table({
  user_id: column.text,
  provider: column.text,
  model_id: column.text,
  usage_date: column.text,
  call_count: column.integer,
  token_count: column.integer,
  created_at: column.text,
  updated_at: column.text,
});

const profiles = new Table({
  first_name: column.text,
  last_name: column.text,
  email: column.text,
  created_at: column.text,
  updated_at: column.text,
});

export const appSchema = new Schema({
  snippets,
  folders,
  fragments,
  tags,
  user_settings,
  api_usage,
  profiles,
});

export type AppDatabase = (typeof appSchema)['types'];
export type SnippetRow = AppDatabase['snippets'];
export type FolderRow = AppDatabase['folders'];
export type FragmentRow = AppDatabase['fragments'];
export type TagRow = AppDatabase['tags'];

export const SYNCED_TABLES = Object.keys(appSchema.props);
