// libsecret lives here alone: this file includes no Qt header.
#include "secret_backend.h"

#include <libsecret/secret.h>

#include <vector>

namespace harklog::keychain::backend {
namespace {

// Items are matched by their attributes alone, so that an item stored by
// another tool (secret-tool, an older version) under the same service and
// account is found as well.
const SecretSchema *schema()
{
    // Built once and shared by every call. The entry with a null name ends the attribute list.
    // SECRET_SCHEMA_DONT_MATCH_NAME makes searches ignore the schema name stored with an item, so
    // only "service" and "account" decide a match.
    static const SecretSchema s = {
        "org.harklog.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// Holds the two attributes as a GHashTable for the span of one call. The table borrows its keys
// and values: it is created with no destroy functions, so nothing is copied or freed. The strings
// passed in must outlive the object, and in each caller they are the function's own parameters.
// Copying is deleted so that the table is unreffed exactly once.
struct Attributes {
    Attributes(const std::string &service, const std::string &account)
        : table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char *>("service"), const_cast<char *>(service.c_str()));
        g_hash_table_insert(table, const_cast<char *>("account"), const_cast<char *>(account.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    GHashTable *table;
};

// The process's connection to the Secret Service, with a session for moving
// secrets; null when there is none to be had.
SecretService *connect()
{
    // On an error, any object that came back anyway is released too. The caller therefore gets
    // either a connection it must unref or null.
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) {
        g_error_free(error);
        if (service)
            g_object_unref(service);
        return nullptr;
    }
    return service;
}

// Copies exactly `length` bytes, so a secret holding zero bytes comes back whole. A null data
// pointer gives an empty string.
std::string bytesOf(SecretValue *value)
{
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    return data ? std::string(data, length) : std::string();
}

} // namespace

// Gives Unusable when the service cannot be reached or the lookup reports an error, Missing when
// no item matches, and Ok with the bytes otherwise. The service reference is dropped right after
// the call, before its outcome is examined.
Lookup lookup(const std::string &service, const std::string &account)
{
    SecretService *secrets = connect();
    if (!secrets)
        return {Status::Unusable, {}};
    Attributes attributes(service, account);
    GError *error = nullptr;
    SecretValue *value = secret_service_lookup_sync(secrets, schema(), attributes.table, nullptr, &error);
    g_object_unref(secrets);
    if (error) {
        g_error_free(error);
        if (value)
            secret_value_unref(value);
        return {Status::Unusable, {}};
    }
    if (!value)
        return {Status::Missing, {}};
    Lookup result{Status::Ok, bytesOf(value)};
    secret_value_unref(value);
    return result;
}

Status store(const std::string &service, const std::string &account, const std::string &value)
{
    SecretService *secrets = connect();
    if (!secrets)
        return Status::Unusable;
    Attributes attributes(service, account);
    // For example, service "mail" and account "me" give the label "mail (me)".
    const std::string label = service + " (" + account + ")";
    SecretValue *secret = secret_value_new(value.data(), gssize(value.size()), "text/plain");
    GError *error = nullptr;
    const gboolean stored = secret_service_store_sync(secrets, schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), secret, nullptr, &error);
    secret_value_unref(secret);
    // A false return without a GError also counts as a failed store.
    if (error || !stored) {
        if (error)
            g_error_free(error);
        g_object_unref(secrets);
        return Status::Unusable;
    }

    // The new value is safe; now drop older copies kept elsewhere (another
    // collection) that would otherwise keep answering lookups.
    GList *items = secret_service_search_sync(
        secrets, schema(), attributes.table,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    // A failed search does not undo the store: the value is already saved, so Ok is still
    // returned. With `items` null, the cleanup loop does nothing.
    if (error) {
        g_error_free(error);
        error = nullptr;
    }
    for (GList *it = items; it; it = it->next) {
        auto *item = static_cast<SecretItem *>(it->data);
        SecretValue *held = secret_item_get_secret(item);
        // An item whose secret could not be loaded counts as different and is deleted. Items
        // holding the same bytes, including the one just written, stay. A failed delete is
        // ignored.
        const bool same = held && bytesOf(held) == value;
        if (held)
            secret_value_unref(held);
        if (!same && !secret_item_delete_sync(item, nullptr, &error) && error) {
            g_error_free(error);
            error = nullptr;
        }
    }
    g_list_free_full(items, g_object_unref);
    g_object_unref(secrets);
    return Status::Ok;
}

Status clear(const std::string &service, const std::string &account)
{
    SecretService *secrets = connect();
    if (!secrets)
        return Status::Unusable;
    Attributes attributes(service, account);
    GError *error = nullptr;
    // Returns false when no item matched, which becomes Missing.
    const gboolean removed = secret_service_clear_sync(secrets, schema(), attributes.table, nullptr, &error);
    g_object_unref(secrets);
    if (error) {
        g_error_free(error);
        return Status::Unusable;
    }
    return removed ? Status::Ok : Status::Missing;
}

} // namespace harklog::keychain::backend
